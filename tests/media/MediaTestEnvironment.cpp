// COM for the whole media test process: the camera model and the capture device are
// process-wide objects that keep COM references from one test to the next, so the apartment
// must outlive every test.

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

class ComApartment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    // No CoUninitialize: the process-wide objects release their references at exit.
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ComApartment);

} // namespace
