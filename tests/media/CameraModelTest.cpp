// The camera model's format rules, selections and frame rates, on fake capture filters.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/SharedObject.h"
#include "media/DeviceInfoImpl.h"
#include "media/VideoFormatBlock.h"
#include "tests/support/FakeCaptureFilter.h"

#include <dvdmedia.h>

using TestSupport::FakeCaptureConfig;
using TestSupport::FakeFormat;

namespace {

// The local moniker reference ends with this function, so the device has to keep its own. The
// format list is not read here but on the first query, which the thread test below depends on.
ComPointer<IDeviceInfo> MakeDevice(const FakeCaptureConfig& config) {
    ComPointer<IMoniker> moniker;
    EXPECT_EQ(S_OK, TestSupport::CreateFakeCaptureMoniker(config, moniker.ReleaseAndGetAddressOf()));
    ComPointer<IDeviceInfo> device;
    EXPECT_EQ(S_OK, SharedObject<DeviceInfoImpl>::Create(device.ReleaseAndGetAddressOf(), moniker.Get()));
    return device;
}

// Intervals are in units of 100 ns, so the default of 333333 stands for 30 frames per second.
FakeFormat Mjpg(LONG w, LONG h, std::vector<LONGLONG> intervals = {333333}) {
    return {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, w, h, intervals};
}
// Same subtype in a VIDEOINFOHEADER2 block, where the bitmap header with the frame size sits
// further back than in VIDEOINFOHEADER.
FakeFormat Mjpg2(LONG w, LONG h) {
    return {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, w, h, {333333}};
}
FakeFormat Yuy2(LONG w, LONG h) {
    return {MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, w, h, {333333}};
}

// Reads the list through the public interface in index order, so comparing the result checks
// sorting as well as content.
std::vector<std::wstring> Descriptions(IDeviceInfo* device) {
    std::vector<std::wstring> list;
    for (int i = 0; i < device->GetFormatCount(); ++i) {
        ComPointer<IFormatInfo> format;
        EXPECT_EQ(S_OK, device->GetFormat(i, format.ReleaseAndGetAddressOf()));
        list.push_back(format->GetDescription());
    }
    return list;
}

// The cases together fix the rules: YUY2 types are skipped, and nothing is listed unless some MJPG
// format is wider than 320 or taller than 240. A duplicate is dropped when it follows its twin
// among the MJPG types, before sorting. So 640, 1280, 640 keeps both 640 entries, which end up
// side by side, while a YUY2 type between two equal ones doesn't separate them.
TEST(CameraModel, FormatRulesKeepSortAndDropAsTheCameraOffers) {
    struct Case {
        const char* name;
        std::vector<FakeFormat> offered;
        std::vector<std::wstring> listed;
    } cases[] = {
        {"only YUY2", {Yuy2(640, 480), Yuy2(1280, 720)}, {}},
        {"nothing above 320 x 240", {Mjpg(320, 240), Mjpg(160, 120), Yuy2(1280, 720)}, {}},
        {"one larger format keeps the small ones",
         {Mjpg(320, 240), Mjpg(640, 480)},
         {L"MJPG,320 x 240", L"MJPG,640 x 480"}},
        {"taller than 240 is enough", {Mjpg(320, 480)}, {L"MJPG,320 x 480"}},
        {"duplicate dropped, sorted by size",
         {Mjpg(1920, 1080), Mjpg(1920, 1080), Mjpg(640, 480), Mjpg(1280, 720)},
         {L"MJPG,640 x 480", L"MJPG,1280 x 720", L"MJPG,1920 x 1080"}},
        {"duplicate behind a skipped YUY2 type", {Mjpg(640, 480), Yuy2(640, 480), Mjpg(640, 480)}, {L"MJPG,640 x 480"}},
        {"duplicates of VIDEOINFOHEADER2 blocks",
         {Mjpg2(1280, 720), Mjpg2(1280, 720), Mjpg2(800, 600)},
         {L"MJPG,800 x 600", L"MJPG,1280 x 720"}},
        {"only neighbours count as duplicates",
         {Mjpg(640, 480), Mjpg(1280, 720), Mjpg(640, 480)},
         {L"MJPG,640 x 480", L"MJPG,640 x 480", L"MJPG,1280 x 720"}},
        {"same width sorts by height", {Mjpg(640, 480), Mjpg(640, 360)}, {L"MJPG,640 x 360", L"MJPG,640 x 480"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCaptureConfig config;
        config.formats = c.offered;
        ComPointer<IDeviceInfo> device = MakeDevice(config);
        EXPECT_EQ(c.listed, Descriptions(device));
        // The caller owns the returned type and frees it at the end of the loop body. A camera
        // without listed formats gives null.
        AM_MEDIA_TYPE* selected = device->GetSelectedMediaType();
        if (c.listed.empty()) {
            EXPECT_EQ(nullptr, selected);
        } else {
            // After loading, the largest (last) format is selected.
            EXPECT_EQ(static_cast<int>(c.listed.size()) - 1, device->GetSelectedFormatIndex());
            ASSERT_NE(nullptr, selected);
            ComPointer<IFormatInfo> last;
            ASSERT_EQ(S_OK, device->GetFormat(device->GetFormatCount() - 1, last.ReleaseAndGetAddressOf()));
            LONG w = 0, h = 0;
            ASSERT_TRUE(MediaTypes::GetFrameSize(*selected, &w, &h));
            // Rebuilds the description from the frame size in the selected type, which ties the
            // selected type to the last list entry and not merely to the index.
            EXPECT_EQ(last->GetDescription(), L"MJPG," + std::to_wstring(w) + L" x " + std::to_wstring(h));
            EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_MJPG, selected->subtype));
        }
        DeleteMediaType(selected);
    }
}

// Only the path changes case; the friendly name comes back as the bag holds it.
TEST(CameraModel, NamesComeFromThePropertyBagWithThePathUpperCased) {
    FakeCaptureConfig config;
    config.friendlyName = L"Desk Camera";
    config.devicePath = L"\\\\?\\usb#vid_1a2b&pid_3c4d#5&abc#{65e8773d}\\global";
    config.formats = {Mjpg(640, 480)};
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    EXPECT_EQ(L"Desk Camera", device->GetFriendlyName());
    EXPECT_EQ(L"\\\\?\\USB#VID_1A2B&PID_3C4D#5&ABC#{65E8773D}\\GLOBAL", device->GetDevicePath());
    EXPECT_EQ(0, device->GetWaveInId());
    ComPointer<IMoniker> moniker;
    EXPECT_EQ(S_OK, device->GetMoniker(moniker.ReleaseAndGetAddressOf()));
    EXPECT_NE(nullptr, moniker.Get());

    EXPECT_EQ(0, device->GetTag());
    EXPECT_EQ(S_OK, device->SetTag(2));
    EXPECT_EQ(2, device->GetTag());
}

TEST(CameraModel, FindsTheCapturePinByCategoryAndCopesWithoutOne) {
    FakeCaptureConfig config;
    config.formats = {Mjpg(640, 480)};
    // With the preview pin in front, taking the first pin would find the wrong one; the capture
    // pin has to be recognised by its category.
    config.withPreviewPinFirst = true;
    EXPECT_EQ(1, MakeDevice(config)->GetFormatCount());

    // The name is read independently of the pin, so a camera without a capture pin still has its
    // name but an empty list and no selected type.
    config.withCapturePin = false;
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    EXPECT_EQ(0, device->GetFormatCount());
    EXPECT_EQ(L"Fake Camera", device->GetFriendlyName());
    EXPECT_EQ(nullptr, device->GetSelectedMediaType());
}

TEST(CameraModel, IndexesOutsideTheListsAreRejectedWithoutChangingTheSelection) {
    FakeCaptureConfig config;
    // Two formats and, in the first, two frame rates, so 0 and 1 are valid in both lists and 2 is
    // the first index past the end.
    config.formats = {Mjpg(640, 480, {333333, 666666}), Mjpg(1280, 720)};
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    ASSERT_EQ(2, device->GetFormatCount());
    ComPointer<IFormatInfo> format;
    for (int bad : {-1, 2, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(E_INVALIDARG, device->SelectFormat(bad));
        EXPECT_EQ(E_INVALIDARG, device->GetFormat(bad, format.ReleaseAndGetAddressOf()));
        EXPECT_EQ(nullptr, format.Get());
        // Index 1, the largest format, was chosen on loading and has to survive the rejected
        // calls.
        EXPECT_EQ(1, device->GetSelectedFormatIndex());
    }
    EXPECT_EQ(S_OK, device->SelectFormat(0));
    EXPECT_EQ(0, device->GetSelectedFormatIndex());
    // The wrapper takes over the type and frees it, also when the fatal assertion below leaves the
    // test early.
    MediaTypes::OwnedMediaType selected(device->GetSelectedMediaType());
    LONG w = 0, h = 0;
    ASSERT_TRUE(MediaTypes::GetFrameSize(*selected.Get(), &w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);

    ASSERT_EQ(S_OK, device->GetFormat(0, format.ReleaseAndGetAddressOf()));
    int fps = -1;
    for (int bad : {-1, 2}) {
        EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(bad, &fps));
        EXPECT_EQ(E_INVALIDARG, format->SelectFrameRate(bad));
    }
    // A format starts on its first frame rate, and the rejected choices leave it there.
    EXPECT_EQ(0, format->GetSelectedFrameRateIndex());
}

TEST(CameraModel, FrameRatesComeFromTheIntervalsAndTheChoiceReachesTheMediaType) {
    FakeCaptureConfig config;
    // The rate is 10000000 divided by the interval in whole frames: 333333 gives 30, 666666 gives
    // 15 and 1000000 gives 10. The zero keeps its place in the list, so the later indexes don't
    // shift.
    config.formats = {Mjpg(640, 480, {333333, 666666, 0, 1000000}), Mjpg(1280, 720, {})};
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    ComPointer<IFormatInfo> format;
    ASSERT_EQ(S_OK, device->GetFormat(0, format.ReleaseAndGetAddressOf()));
    const int expected[] = {30, 15, 0 /* a zero interval is not divided by */, 10};
    for (int i = 0; i < 4; ++i) {
        int fps = -1;
        EXPECT_EQ(S_OK, format->GetFrameRate(i, &fps));
        EXPECT_EQ(expected[i], fps) << i;
    }

    // Index 1 is the 666666 interval. The choice is kept in the format and written into the media
    // types handed out from then on.
    EXPECT_EQ(S_OK, format->SelectFrameRate(1));
    EXPECT_EQ(1, format->GetSelectedFrameRateIndex());
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(S_OK, format->GetMediaType(&type));
    EXPECT_EQ(666666, reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame);
    DeleteMediaType(type);
    // The device's selected type carries the format's frame-rate choice as well.
    ASSERT_EQ(S_OK, device->SelectFormat(0));
    // Loading selected the larger second format, so format 0 had to be selected first for its
    // frame rate to show up here.
    MediaTypes::OwnedMediaType selected(device->GetSelectedMediaType());
    EXPECT_EQ(666666, reinterpret_cast<VIDEOINFOHEADER*>(selected->pbFormat)->AvgTimePerFrame);

    // The driver gave no frame-rate list for the second format.
    ASSERT_EQ(S_OK, device->GetFormat(1, format.ReleaseAndGetAddressOf()));
    int fps = -1;
    EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(0, &fps));
}

// The choice must reach AvgTimePerFrame in this block type as well: index 1 picks 500000, which is
// 20 frames per second.
TEST(CameraModel, FrameRateChoiceWritesIntoVideoInfo2Blocks) {
    FakeCaptureConfig config;
    config.formats = {{MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 1280, 720, {333333, 500000}}};
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    ComPointer<IFormatInfo> format;
    ASSERT_EQ(S_OK, device->GetFormat(0, format.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, format->SelectFrameRate(1));
    MediaTypes::OwnedMediaType type;
    ASSERT_EQ(S_OK, format->GetMediaType(type.Receive()));
    EXPECT_EQ(500000, reinterpret_cast<VIDEOINFOHEADER2*>(type->pbFormat)->AvgTimePerFrame);
}

// The device is fresh, so whichever thread asks first starts the load, and the others must wait
// for its result instead of reading a half-filled list or loading again.
TEST(CameraModel, ThreadsQueryingAFreshDeviceAtOnceLoadItOnce) {
    FakeCaptureConfig config;
    config.formats = {Mjpg(640, 480), Mjpg(1280, 720), Mjpg(1920, 1080)};
    // Slows the read down so that the other threads are likely to arrive while the first is still
    // loading.
    config.readDelayMs = 50;
    ComPointer<IDeviceInfo> device = MakeDevice(config);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index t is captured by value because the loop goes on changing it. The references
        // stay valid because the threads are joined before device and wrong go out of scope.
        threads.emplace_back([&device, &wrong, t] {
            // No gtest assertion off the main thread: count what is wrong instead.
            if (t % 2) {
                // Odd threads come in through the format count and even ones through the selected
                // type, so both entry points compete for the first load.
                if (device->GetFormatCount() != 3)
                    ++wrong;
            } else {
                AM_MEDIA_TYPE* selected = device->GetSelectedMediaType();
                LONG w = 0, h = 0;
                if (!selected || !MediaTypes::GetFrameSize(*selected, &w, &h) || w != 1920)
                    ++wrong;
                DeleteMediaType(selected);
            }
            if (device->GetFriendlyName() != L"Fake Camera")
                ++wrong;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    // The counter is reached through the test's own config although the reads happen in the fake
    // filter. A second load would make it 2.
    EXPECT_EQ(1, *config.capabilityReads);
}

} // namespace
