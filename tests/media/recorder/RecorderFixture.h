#pragma once
// A recorder on a real work area (a renderer drawing 1920 × 1080 frames in a test window) with
// the fake sink writer, the fake clock, a fake microphone's reader and a notify window that
// keeps the events. Frames are driven by the test as the camera's streaming thread would.

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawDevice.h"
#include "foundation/ComPointer.h"
#include "media/Recorder.h"
#include "tests/support/EngineEventWindow.h"
#include "tests/support/FakeRecorderPlatform.h"
#include "tests/support/FakeMicrophone.h"
#include "tests/support/FakeSinkWriter.h"
#include "tests/support/FakeSourceReader.h"
#include "tests/support/PixelWindow.h"

namespace RecorderTesting {

constexpr LONGLONG kFramePeriod = 333333; // 30 frames per second

// 10 ms of the fake microphone's sound (float stereo at 48 kHz unless the test chose another).
inline ComPointer<IMFSample>
MicrophoneSample(const TestSupport::FakeMicrophoneFormat& format = TestSupport::FakeMicrophoneFormat()) {
    return TestSupport::MakeMicrophoneSample(format, 100000);
}

// A 1920 × 1080 frame in four coloured quarters (top-down BGRA).
inline std::vector<BYTE> QuarterFrame(UINT32 width, UINT32 height) {
    std::vector<BYTE> frame(static_cast<size_t>(width) * height * 4);
    for (UINT32 y = 0; y < height; ++y) {
        for (UINT32 x = 0; x < width; ++x) {
            BYTE* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const bool right = x >= width / 2, bottom = y >= height / 2;
            p[0] = bottom ? 0xC0 : 0x20;
            p[1] = right ? 0xB0 : 0x30;
            p[2] = right != bottom ? 0xE0 : 0x10;
            p[3] = 0xFF;
        }
    }
    return frame;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // Media Foundation once for the process, as the program starts it once.
        static const HRESULT started = MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
        ASSERT_TRUE(SUCCEEDED(started));
        m_platform.reset(new TestSupport::FakeRecorderPlatform());
        m_folder = MakeFolder();
    }

    void TearDown() override {
        m_recorder.reset();
        m_device.reset();
        m_window.reset();
        m_events.reset();
        m_platform.reset();
        if (m_comStarted)
            CoUninitialize();
    }

    // A work area showing one frame of this size, and its recorder.
    void OpenWorkArea(UINT32 width = 1920, UINT32 height = 1080) {
        // Off the screen: nothing here reads pixels from the display.
        m_window.reset(new TestSupport::PixelWindow(320, 180, -2000, -2000));
        m_events.reset(new TestSupport::EngineEventWindow());
        m_device.reset(new DrawDevice());
        ASSERT_EQ(S_OK, m_device->CreateDevice(m_window->Handle()));
        m_device->SetActiveState(true);
        ASSERT_EQ(S_OK, m_device->SetFrameSize(width, height));
        const std::vector<BYTE> frame = QuarterFrame(width, height);
        ASSERT_EQ(S_OK, m_device->DrawFrame(frame.data(), static_cast<LONG>(width * 4), 0, 0));
        m_window->Pump(50);
        UINT32 outWidth = 0, outHeight = 0;
        m_device->GetOutputSize(&outWidth, &outHeight);
        ASSERT_EQ(width, outWidth);
        ASSERT_EQ(height, outHeight);
        m_recorder.reset(new Recorder(*m_device, m_events->Handle()));
    }

    // An empty folder of this test's own under the temporary folder.
    static std::wstring MakeFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::wstring folder = std::wstring(temp) + L"PellatixRecorder";
        CreateDirectoryW(folder.c_str(), nullptr);
        std::string name = info ? info->name() : "test";
        folder += L"\\" + std::wstring(name.begin(), name.end());
        CreateDirectoryW(folder.c_str(), nullptr);
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return folder;
    }

    Recorder::Sources
    WithMicrophone(const TestSupport::FakeMicrophoneFormat& format = TestSupport::FakeMicrophoneFormat()) {
        m_micFormat = format;
        m_reader = TestSupport::FakeSourceReader::OfFormat(format).Get();
        Recorder::Sources sources;
        sources.audioReader = m_reader;
        sources.microphoneListed = true;
        return sources;
    }

    // One camera frame `advance` after the last, as the streaming thread delivers it.
    void CameraFrame(LONGLONG advance) {
        TestSupport::FakeRecorderPlatform::AdvanceClock(advance);
        m_recorder->OnCameraFrame();
        m_recorder->WakeRecordThread();
    }

    // Waits until the last writer holds `count` samples of `stream`.
    bool WaitForSamples(DWORD stream, size_t count, DWORD timeoutMs = 10000) {
        const DWORD start = GetTickCount();
        for (;;) {
            ComPointer<TestSupport::FakeSinkWriter> writer = Writer();
            if (writer && writer->SamplesOf(stream).size() >= count)
                return true;
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(2);
        }
    }

    // The microphone delivers samples 10 ms apart up to reader time `until`.
    void MicrophoneUntil(LONGLONG until) {
        while (m_micTime <= until) {
            ComPointer<IMFSample> sample = MicrophoneSample(m_micFormat);
            m_recorder->OnMicrophoneSample(S_OK, 0, m_micTime, sample);
            m_micTime += 100000;
        }
    }

    static ComPointer<TestSupport::FakeSinkWriter> Writer() {
        return TestSupport::FakeSinkWriterFactory::Instance().LastWriter();
    }

    static uint64_t ComposedHash(DrawDevice& device) {
        int width = 0, height = 0;
        const BYTE* pixels = device.ComposeOutputFrame(&width, &height);
        return pixels ? TestSupport::HashBytes(pixels, static_cast<size_t>(width) * height * 4) : 0;
    }

    bool m_comStarted = false;
    std::unique_ptr<TestSupport::FakeRecorderPlatform> m_platform;
    std::unique_ptr<TestSupport::PixelWindow> m_window;
    std::unique_ptr<TestSupport::EngineEventWindow> m_events;
    std::unique_ptr<DrawDevice> m_device;
    std::unique_ptr<Recorder> m_recorder;
    ComPointer<IMFSourceReader> m_reader;
    TestSupport::FakeMicrophoneFormat m_micFormat;
    std::wstring m_folder;
    LONGLONG m_micTime = 50000000; // the reader's own clock does not start at 0
};

} // namespace RecorderTesting
