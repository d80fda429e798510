#pragma once
// The events that engines and renderers report to the program's windows, and what each carries.
//
// An event travels as WM_COMMAND with kCommand (144) in the low word of wParam and the event
// code in the high word. Engines (CPreview::Notify) and renderers (DrawDevice::PostEvent) post
// it to the preview window, which passes it on unchanged to the main window, whose router sends
// it to the one bar that shows it or acts itself. The application's command codes
// (app/CommandCodes.h) name the same command ToolbarCommand::EngineNotification.
//
// lParam is packed and unpacked only through the event's Payload below, on both sides, so that
// a sender and a receiver cannot disagree on what it is. Events without a Payload carry a fixed
// value: 0 for PlaybackOpened, PlaybackEnded and PlaybackClosed, 1 for RecordStarted and
// RecordStopped.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "drawing/TipInfo.h"
#include "foundation/CritSec.h"

namespace EngineNotification {

constexpr WORD kCommand = 144;

enum : WORD {
    UndoAvailable = 0,       // flag; left bar
    RedoAvailable = 1,       // flag; left bar
    CreateAvailable = 2,     // flag; right bar
    CutAvailable = 3,        // flag; right bar
    BrightnessValue = 4,     // brightness per mille; bottom bar
    ShowTip = 6,             // the sender's tip record; top bar
    PlaybackDuration = 7,    // text of the duration; bottom bar
    PlaybackElapsed = 8,     // text "%02d:%02d:%02d"; bottom bar
    PlaybackPosition = 9,    // position per mille; bottom bar
    PlaybackOpened = 10,     // bottom bar
    PlaybackEnded = 11,      // bottom bar
    PlaybackClosed = 12,     // bottom bar
    RecordTime = 13,         // text "%02d:%02d:%02d"; bottom bar
    RecordStarted = 14,      // bottom bar
    RecordStopped = 15,      // bottom bar
    CameraOpened = 16,       // flag: opened, or failed or closed; bottom bar
    FreezeState = 17,        // flag; left bar
    VideoResolution = 18,    // text "%dp"; bottom bar
    WhiteBalanceClosed = 19, // flag; left bar
    FullView = 28,           // 1 bars shown, 0 full view; router
    CanvasTip = 29,          // text; router
    CanvasTipClear = 30,     // text (empty); router, then left bar
};

// A value that a sender posts by address with its events: a text, or a tip. It lives in the
// sending object, which outlives every message it posts. The sender may set it again, from any
// thread, before an earlier message is handled, so both sides go through its lock: the sender
// sets the whole value, and the receiver copies the whole value when it handles the message and
// shows the latest one (a quick second change shows only the later value).
template <class T> class Posted {
public:
    void Set(T value) {
        CritSecGuard guard(m_lock);
        m_value = std::move(value);
    }
    T Get() const {
        CritSecGuard guard(m_lock);
        return m_value;
    }

private:
    mutable CCritSec m_lock;
    T m_value; // guarded by m_lock
};

using PostedText = Posted<std::wstring>;
// Every sender of tips keeps its TipInfo record in one of these.
using PostedTip = Posted<TipInfo>;

// A flag: 1 or 0.
struct FlagPayload {
    using Type = bool;
    static LPARAM Pack(bool value) { return value ? 1 : 0; }
    static bool Unpack(LPARAM lParam) { return lParam != 0; }
};

// A small number (per mille, or a state the receiver checks itself).
struct NumberPayload {
    using Type = int;
    static LPARAM Pack(int value) { return static_cast<LPARAM>(value); }
    static int Unpack(LPARAM lParam) { return static_cast<int>(lParam); }
};

// The address of the sender's PostedText; the receiver gets a copy of its text (empty for none).
struct TextPayload {
    using Type = const PostedText&;
    static LPARAM Pack(const PostedText& text) { return reinterpret_cast<LPARAM>(&text); }
    static std::wstring Unpack(LPARAM lParam) {
        return lParam ? reinterpret_cast<const PostedText*>(lParam)->Get() : std::wstring();
    }
};

// The address of the sender's PostedTip, which lives as long as the sender; the receiver gets
// its own copy of the record, taken under the sender's lock (none for a null address). A tip
// that is sent rather than posted may live on the sender's stack for the duration of the call.
struct TipPayload {
    using Type = const PostedTip*;
    static LPARAM Pack(const PostedTip* tip) { return reinterpret_cast<LPARAM>(tip); }
    static std::optional<TipInfo> Unpack(LPARAM lParam) {
        if (!lParam)
            return std::nullopt;
        return reinterpret_cast<const PostedTip*>(lParam)->Get();
    }
};

// What each event carries; an event without a specialisation carries no payload.
template <WORD Event> struct Payload;
template <> struct Payload<UndoAvailable> : FlagPayload {};
template <> struct Payload<RedoAvailable> : FlagPayload {};
template <> struct Payload<CreateAvailable> : FlagPayload {};
template <> struct Payload<CutAvailable> : FlagPayload {};
template <> struct Payload<BrightnessValue> : NumberPayload {};
template <> struct Payload<ShowTip> : TipPayload {};
template <> struct Payload<PlaybackDuration> : TextPayload {};
template <> struct Payload<PlaybackElapsed> : TextPayload {};
template <> struct Payload<PlaybackPosition> : NumberPayload {};
template <> struct Payload<RecordTime> : TextPayload {};
template <> struct Payload<CameraOpened> : FlagPayload {};
template <> struct Payload<FreezeState> : FlagPayload {};
template <> struct Payload<VideoResolution> : TextPayload {};
template <> struct Payload<WhiteBalanceClosed> : FlagPayload {};
template <> struct Payload<FullView> : NumberPayload {};
template <> struct Payload<CanvasTip> : TextPayload {};
template <> struct Payload<CanvasTipClear> : TextPayload {};

// The lParam of `Event` carrying `value`.
template <WORD Event> LPARAM Pack(typename Payload<Event>::Type value) {
    return Payload<Event>::Pack(value);
}

// What the lParam of `Event` carries.
template <WORD Event> auto Unpack(LPARAM lParam) {
    return Payload<Event>::Unpack(lParam);
}

} // namespace EngineNotification
