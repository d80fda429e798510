#pragma once
// Places the program on a made-up display for the life of the object: desktop DPI, work area
// and caption height as given, instead of the machine's own.

#include "foundation/DisplayScaling.h"

namespace TestSupport {

class FakeDisplay {
public:
    FakeDisplay(float dpi, int workWidth, int workHeight, int captionHeight, int left = 0, int top = 0);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

private:
    DisplayMetricsReader m_previous;
};

} // namespace TestSupport
