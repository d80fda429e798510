/*
 * Turns the user's transport actions into player calls and keeps the flags that the frame and
 * clock threads read. Open ends the old threads, registers this object as the player's callback
 * and opens the file; the duration and height it then posts were filled in by OnStart during
 * PlayerOpen. Positions are in units of 100 ns, while the slider works in thousandths of the
 * duration. The end of the stream sets m_ended, which the next Play or Seek clears.
 */
#include "media/DShowPlay.h"

#include <cstdio>
#include <cwctype>

#include "drawing/EngineNotification.h"
#include "foundation/FileHelpers.h"
#include "foundation/Localization.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "media/Player.h"

namespace {

constexpr wchar_t kVolumeSetting[] = L"VolumeValue";
constexpr LONGLONG kUnitsPerSecond = 10000000;
// The picture number of the open-file tip, which the failure tip shares.
constexpr int kOpenFileTipIcon = 203;

// Playback was paused by a drag of the position slider and resumes at its release.
bool resumeAfterDrag = false;

// The text from the last dot decides, in any case of letters: "Clip.AVI" gives ".avi" and is true,
// a path without a dot is false.
bool IsAviPath(const std::wstring& path) {
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = path.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".avi";
}

} // namespace

DShowPlay::DShowPlay(HWND videoWindow, HWND notifyWindow)
    : CPreview(videoWindow, notifyWindow), m_decodeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_clockEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    // Without a stored setting m_volume keeps its default of 50.
    DWORD volume = 0;
    if (ReadSettingDword(kVolumeSetting, &volume) == ERROR_SUCCESS)
        m_volume = static_cast<int>(volume);
}

DShowPlay::~DShowPlay() {
    // Both threads work on this object and the decode thread holds pool buffers, so they must have
    // ended before the pool and the members go.
    StopWorkerThreads();
    CritSecGuard guard(m_poolLock);
    m_pool.Free();
}

HRESULT DShowPlay::Create(HWND videoWindow, HWND notifyWindow, DShowPlay** out) {
    return CreateEngine(videoWindow, notifyWindow, out);
}

HRESULT DShowPlay::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    // Both bases bring an IUnknown. A request for IUnknown itself falls through to CPreview, so
    // the object shows one identity whichever interface is asked.
    if (IsEqualIID(iid, __uuidof(ICoravelPlayCallback))) {
        *out = static_cast<ICoravelPlayCallback*>(this);
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, out);
}

ULONG DShowPlay::AddRef() {
    return CPreview::AddRef();
}

ULONG DShowPlay::Release() {
    return CPreview::Release();
}

void DShowPlay::FormatTime(wchar_t* text, size_t capacity, LONGLONG seconds) {
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05". The hours are not
    // wrapped at 24.
    swprintf(text, capacity, L"%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds / 60) % 60),
             static_cast<int>(seconds % 60));
}

HRESULT DShowPlay::Open(std::wstring path) {
    // The old file's frames are ignored from here on and its threads end first, so that none
    // outlives the file it was started for.
    StopWorkerThreads();
    m_zeroTime = true;
    Pause();
    OnComplete(); // posts nothing (no longer playing); the next Play starts from the beginning

    CritSecGuard guard(m_playLock);
    m_path = path;
    m_avi = IsAviPath(path);
    m_undecodedFrames = 0;
    m_shortFrameLogged = false;
    // Registered before PlayerOpen, because OnStart is called from inside it.
    if (PlayerSetCallback(this) != 0)
        return E_FAIL;
    // OnStart takes the new file's frames and end from before its graph runs.
    if (PlayerOpen(m_path.c_str()) != 0) {
        LOG_AT_HERE("PlayerOpen failed");
        StopWorkerThreads(); // frames stay ignored
        m_playing = false;
        TellCannotPlay();
        return E_FAIL;
    }
    if (PlayerSetVolume(m_volume) != 0)
        return E_FAIL;

    wchar_t text[256];
    FormatTime(text, ARRAYSIZE(text), m_duration / kUnitsPerSecond);
    m_durationText.Set(text);
    Notify<EngineNotification::PlaybackDuration>(m_durationText);
    swprintf(text, ARRAYSIZE(text), L"%dp", m_frameHeight);
    m_resolutionText.Set(text);
    Notify<EngineNotification::VideoResolution>(m_resolutionText);
    Notify(EngineNotification::PlaybackOpened, 0);
    return S_OK;
}

void DShowPlay::TellCannotPlay() {
    LOG_AT_HERE("the file cannot be played; the user is told");
    // Only the name after the last backslash is shown; a path without one is shown whole.
    const size_t slash = m_path.rfind(L'\\');
    PostTip(GetLocalizedString(L"This file cannot be played.") + L"\n" +
                (slash == std::wstring::npos ? m_path : m_path.substr(slash + 1)),
            L"Resources\\button_openfile.png", kOpenFileTipIcon);
}

HRESULT DShowPlay::Play() {
    // OnComplete has set m_seekPosition to 0, so playing restarts at the beginning. m_ended is
    // cleared before the player runs, since the clock thread ends once it sees the flag.
    if (m_ended) {
        PlayerSeek(m_seekPosition);
        m_ended = false;
        m_opened = true;
    }
    PlayerPlay();
    m_playing = true;
    return S_OK;
}

HRESULT DShowPlay::Pause() {
    PlayerPause();
    m_playing = false;
    return S_OK;
}

HRESULT DShowPlay::Stop() {
    PlayerStop();
    StopWorkerThreads();
    return S_OK;
}

HRESULT DShowPlay::Seek(int phase, int permille) {
    // Multiplied before dividing, to keep the fraction: 250 permille of 200000000 units (20 s) is
    // 50000000, which is 5 s.
    m_seekPosition = static_cast<LONGLONG>(permille) * m_duration / 1000;
    PlayerSeek(m_seekPosition);
    wchar_t text[256];
    FormatTime(text, ARRAYSIZE(text), m_seekPosition / kUnitsPerSecond);
    m_elapsedText.Set(text);
    Notify<EngineNotification::PlaybackElapsed>(m_elapsedText);

    // While this is set the clock thread posts nothing, so its position does not compete with the
    // slider.
    m_seeking = phase == 0;
    // The next frame becomes the timing reference; measured against the old one, a frame after a
    // backward jump would look late and be dropped.
    m_resync = true;
    if (m_ended) {
        PlayerPause();
        m_ended = false;
    }
    // Paused through the player and not through Pause, so m_playing stays true for the length of
    // the drag.
    if (phase == 0 && m_playing) {
        PlayerPause();
        resumeAfterDrag = true;
    }
    if (phase == 1 && resumeAfterDrag) {
        PlayerPlay();
        resumeAfterDrag = false;
    } else {
        PlayerPause();
    }
    return S_OK;
}

HRESULT DShowPlay::SetVolume(int index) {
    m_volume = index;
    const LONG status = WriteSettingDword(kVolumeSetting, static_cast<DWORD>(index));
    // The player is set even when the setting was not written; the result tells of the write
    // alone, 0 being success.
    PlayerSetVolume(index);
    return static_cast<HRESULT>(status);
}
