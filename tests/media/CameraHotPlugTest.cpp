// The camera list followed across plugging and unplugging, on virtual cameras registered in
// the test prefix's video input category.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "foundation/SharedObject.h"
#include "media/DeviceEnumeratorImpl.h"
#include "tests/support/VideoInputRegistration.h"
#include "tests/support/VirtualCameraInstall.h"

#include <ks.h>
#include <ksmedia.h>

using TestSupport::DeviceInterfaceBroadcast;

namespace {

// One class per virtual camera, so that each is its own device.
const CLSID kCameraA = {0x3E2B1C07, 0x5D11, 0x4C55, {0x9F, 0x44, 0x1B, 0x6A, 0x71, 0x02, 0xC3, 0x9D}};
// Differs from kCameraA in the last byte alone, 0x9E against 0x9D. That is enough to make it a
// separate class, and Plug picks between the two by the first letter of the name.
const CLSID kCameraB = {0x3E2B1C07, 0x5D11, 0x4C55, {0x9F, 0x44, 0x1B, 0x6A, 0x71, 0x02, 0xC3, 0x9E}};

// One recorded call. The pointer holds a reference, so a device that has left the list stays alive
// and can still be compared by address.
struct Notification {
    int index;
    int change;
    ComPointer<IDeviceInfo> device;
};

// Keeps the calls in the order they arrive and judges nothing itself; the tests read the record
// after each event. It leaves the reference counting undefined, so it has to be created through
// SharedObject.
class RecordingListener : public IDeviceChangeListener {
public:
    using Interfaces = InterfaceList<IDeviceChangeListener>;
    virtual ~RecordingListener() = default;
    HRESULT STDMETHODCALLTYPE OnDeviceChange(int index, int change, IDeviceInfo* device) override {
        calls.push_back({index, change, device});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved(int, int, int) override { return S_OK; }
    std::vector<Notification> calls;
};

// The tests pass through two separate steps: Plug and Unplug change what is registered on the
// machine, and Send then hands the enumerator the event that makes it look. Real cameras may be
// attached as well, so positions are counted from baseline and not from 0.
class CameraHotPlug : public testing::Test {
protected:
    // Order matters here. Instances left behind by a run that never reached TearDown are removed
    // first, or they would be counted in baseline. The count is taken before a test plugs
    // anything, so the first virtual camera is expected at index baseline.
    void SetUp() override {
        TestSupport::RemoveVideoInputInstance(L"PellatixHotPlugA");
        TestSupport::RemoveVideoInputInstance(L"PellatixHotPlugB");
        ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(listenerInterface.ReleaseAndGetAddressOf()));
        // The cast is valid because Create has just built a RecordingListener behind this
        // interface. The raw pointer owns nothing: it lives as long as listenerInterface.
        listener = static_cast<RecordingListener*>(listenerInterface.Get());
        ASSERT_EQ(S_OK, enumerator.AddListener(listenerInterface));
        baseline = enumerator.GetDeviceCount(true);
    }
    // Runs whatever the test has plugged: erasing a name that is not in the map does nothing, so
    // both letters can be unplugged without asking.
    void TearDown() override {
        Unplug(L"A");
        Unplug(L"B");
        enumerator.RemoveListener(listenerInterface);
    }

    static std::wstring Path(const wchar_t* name) {
        return std::wstring(L"\\\\?\\usb#vid_feed&pid_000") + name + L"#test#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
    }
    // The device reports its path in upper case, so the expected value is converted as a whole,
    // "usb#vid_feed" becoming "USB#VID_FEED".
    static std::wstring UpperPath(const wchar_t* name) {
        std::wstring p = Path(name);
        for (auto& c : p)
            c = static_cast<wchar_t>(towupper(c));
        return p;
    }
    // A name other than one starting with A gets camera B's class. The new installation is
    // constructed before reset destroys an older one under the same name, so call Unplug before
    // plugging a name again.
    void Plug(const wchar_t* name) {
        auto& camera = m_cameras[name];
        camera.reset(new TestSupport::VirtualCameraInstall(name[0] == L'A' ? kCameraA : kCameraB,
                                                           std::wstring(L"PellatixHotPlug") + name, Path(name)));
        // A fatal assertion returns from this helper alone; the calling test carries on after it.
        ASSERT_EQ(S_OK, camera->Result());
    }
    // Erasing destroys the installation object. The enumerator's list stays as it was until an
    // event is sent.
    void Unplug(const wchar_t* name) { m_cameras.erase(name); }
    // Calls the enumerator directly, without a window message. The broadcast lives on this stack
    // frame, so its header is valid for the duration of the call, and the tests read the
    // listener's record as soon as it returns.
    HRESULT Send(WPARAM event, REFGUID interfaceClass = KSCATEGORY_VIDEO) {
        DeviceInterfaceBroadcast broadcast(interfaceClass);
        return enumerator.OnDeviceChange(event, broadcast.Header());
    }
    ComPointer<IDeviceInfo> Device(int index) {
        ComPointer<IDeviceInfo> device;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(S_OK, enumerator.GetDevice(index, true, device.ReleaseAndGetAddressOf()));
        return device;
    }

    std::map<std::wstring, std::unique_ptr<TestSupport::VirtualCameraInstall>> m_cameras;
    DeviceEnumeratorImpl enumerator;
    ComPointer<IDeviceChangeListener> listenerInterface;
    RecordingListener* listener = nullptr;
    int baseline = 0;
};

// With n for baseline, the positions run: A added at n, B added at n + 1, A removed from n, which
// moves B down to n, and A added again at n + 1.
TEST_F(CameraHotPlug, ArrivalAndRemovalTellListenersWhichDeviceAndWhere) {
    Plug(L"A");
    EXPECT_TRUE(SUCCEEDED(Send(DBT_DEVICEARRIVAL)));
    ASSERT_EQ(1u, listener->calls.size());
    EXPECT_EQ(baseline, listener->calls[0].index);
    EXPECT_EQ(DeviceChangeAdded, listener->calls[0].change);
    ASSERT_NE(nullptr, listener->calls[0].device.Get());
    EXPECT_EQ(UpperPath(L"A"), listener->calls[0].device->GetDevicePath());
    EXPECT_EQ(L"Virtual Camera PellatixHotPlugA", listener->calls[0].device->GetFriendlyName());
    // The camera's MJPG sizes without its duplicate and its YUY2 type, smallest first.
    ASSERT_EQ(3, listener->calls[0].device->GetFormatCount());
    ComPointer<IFormatInfo> format;
    // Index 2 is the last of the three sorted formats and so the largest.
    ASSERT_EQ(S_OK, listener->calls[0].device->GetFormat(2, format.ReleaseAndGetAddressOf()));
    EXPECT_EQ(L"MJPG,1280 x 720", format->GetDescription());
    int fps = 0;
    EXPECT_EQ(S_OK, format->GetFrameRate(2, &fps));
    EXPECT_EQ(10, fps);
    ComPointer<IDeviceInfo> a = Device(baseline);
    // Compares addresses: the listener was handed the object that the list itself holds, not a
    // second one describing the same camera.
    EXPECT_EQ(a.Get(), listener->calls[0].device.Get());

    Plug(L"B");
    Send(DBT_DEVICEARRIVAL);
    ASSERT_EQ(2u, listener->calls.size());
    EXPECT_EQ(baseline + 1, listener->calls[1].index);
    EXPECT_EQ(DeviceChangeAdded, listener->calls[1].change);
    ComPointer<IDeviceInfo> b = Device(baseline + 1);
    EXPECT_EQ(UpperPath(L"B"), b->GetDevicePath());
    // The device that stayed keeps its object (and with it its selections and tag).
    EXPECT_EQ(a.Get(), Device(baseline).Get());

    // Unplugging the first: its old position, and the very object that was listed.
    Unplug(L"A");
    Send(DBT_DEVICEREMOVECOMPLETE);
    ASSERT_EQ(3u, listener->calls.size());
    EXPECT_EQ(baseline, listener->calls[2].index);
    EXPECT_EQ(DeviceChangeRemoved, listener->calls[2].change);
    EXPECT_EQ(a.Get(), listener->calls[2].device.Get());
    EXPECT_EQ(baseline + 1, enumerator.GetDeviceCount(true));
    EXPECT_EQ(b.Get(), Device(baseline).Get());

    // Plugged back: a new object, counted after every old device.
    Plug(L"A");
    Send(DBT_DEVICEARRIVAL);
    ASSERT_EQ(4u, listener->calls.size());
    EXPECT_EQ(baseline + 1, listener->calls[3].index);
    EXPECT_EQ(DeviceChangeAdded, listener->calls[3].change);
    // The variable a still holds the old object, so its address can't have been reused and the
    // inequality proves that a new object was made.
    EXPECT_NE(a.Get(), listener->calls[3].device.Get());
    EXPECT_EQ(UpperPath(L"A"), listener->calls[3].device->GetDevicePath());
}

TEST_F(CameraHotPlug, EventsThatChangeNothingOrConcernOtherDevicesAreTold) {
    Plug(L"A");
    Send(DBT_DEVICEARRIVAL);
    // Drops the report of A's arrival, so that the counts below start from zero.
    listener->calls.clear();

    // A video arrival that finds the same cameras: every listener hears once, change 0.
    EXPECT_TRUE(SUCCEEDED(Send(DBT_DEVICEARRIVAL)));
    ASSERT_EQ(1u, listener->calls.size());
    EXPECT_EQ(0, listener->calls[0].index);
    EXPECT_EQ(DeviceChangeNone, listener->calls[0].change);
    EXPECT_EQ(nullptr, listener->calls[0].device.Get());
    listener->calls.clear();

    // Other interface classes, other events, other header kinds and no header: nothing.
    Unplug(L"A");
    // The camera is really gone at this point. An event that wrongly led to a new look at the
    // devices would therefore be seen, as a removal call and a smaller count.
    EXPECT_EQ(S_OK, Send(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_AUDIO));
    EXPECT_EQ(S_OK, Send(DBT_DEVICEQUERYREMOVE));
    // Right class and right event, with the device type alone changed, so a silent listener shows
    // that this field is checked too.
    DeviceInterfaceBroadcast volume(KSCATEGORY_VIDEO);
    volume.data.deviceType = DBT_DEVTYP_VOLUME;
    EXPECT_EQ(S_OK, enumerator.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, volume.Header()));
    EXPECT_EQ(S_OK, enumerator.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, nullptr));
    EXPECT_TRUE(listener->calls.empty());
    // The unplugged camera is still counted: asking for the count does not refresh a list that has
    // been loaded.
    EXPECT_EQ(baseline + 1, enumerator.GetDeviceCount(true));
}

TEST_F(CameraHotPlug, ListenersAreHeldInRegistrationOrderAndRemovedOnce) {
    ComPointer<IDeviceChangeListener> second;
    ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(second.ReleaseAndGetAddressOf()));
    auto* secondListener = static_cast<RecordingListener*>(second.Get());
    EXPECT_EQ(E_INVALIDARG, enumerator.AddListener(nullptr));
    EXPECT_EQ(S_OK, enumerator.AddListener(second));
    EXPECT_EQ(S_OK, enumerator.AddListener(second)); // twice: told twice
    // Nothing was plugged, so each registration gets a single "no change" call: one for the
    // fixture's listener, two for the one added twice.
    Send(DBT_DEVICEARRIVAL);
    EXPECT_EQ(1u, listener->calls.size());
    EXPECT_EQ(2u, secondListener->calls.size());

    // Takes off one of the two registrations. The next event therefore adds one call, 2 + 1 = 3;
    // the second removal takes the other, and a third finds nothing.
    EXPECT_EQ(S_OK, enumerator.RemoveListener(second));
    Send(DBT_DEVICEARRIVAL);
    EXPECT_EQ(3u, secondListener->calls.size());
    EXPECT_EQ(S_OK, enumerator.RemoveListener(second));
    EXPECT_EQ(E_INVALIDARG, enumerator.RemoveListener(second));
}

TEST(CameraEnumerator, AudioListIsEmptyAndIndexesOutsideTheListFail) {
    DeviceEnumeratorImpl enumerator;
    // May be 0 on a machine without cameras. The index count is one past the end either way, so
    // the loop holds with any number of devices.
    const int count = enumerator.GetDeviceCount(true);
    EXPECT_EQ(0, enumerator.GetDeviceCount(false));
    ComPointer<IDeviceInfo> device;
    for (int index : {-1, count, count + 5}) {
        EXPECT_EQ(E_INVALIDARG, enumerator.GetDevice(index, true, device.ReleaseAndGetAddressOf()));
        EXPECT_EQ(nullptr, device.Get());
    }
    // Index 0 fails here even when a camera is attached, because the flag selects the audio list.
    EXPECT_EQ(E_INVALIDARG, enumerator.GetDevice(0, false, device.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, device.Get());
    // The program's single model answers its own interface.
    ComPointer<IDeviceEnumerator> same;
    EXPECT_EQ(S_OK, GetDeviceEnumerator()->QueryInterface(__uuidof(IDeviceEnumerator),
                                                          reinterpret_cast<void**>(same.ReleaseAndGetAddressOf())));
    EXPECT_EQ(GetDeviceEnumerator(), same.Get());
}

} // namespace
