/*
 * Passes the player's plain function calls on to one process-wide CPlayGraph, and passes what the
 * graph reports back to the callback that is set. Transport calls go straight to the graph, with
 * volume settings first turned into table values. Notifications and frames take the other way:
 * each fetches its own reference to the callback under a lock and calls it after the lock is left.
 * The test hooks sit in a second holder with a lock of its own.
 */
#include "media/Player.h"

#include "foundation/ComPointer.h"
#include "foundation/CritSec.h"
#include "media/CPlayGraph.h"

// {B98D13E7-55DB-4385-A33D-09FD1BA26338}
const CLSID CLSID_LavSplitterSource = {0xB98D13E7, 0x55DB, 0x4385, {0xA3, 0x3D, 0x09, 0xFD, 0x1B, 0xA2, 0x63, 0x38}};
// {EE30215D-164F-4A92-A4EB-9D4C13390F9F}
const CLSID CLSID_LavVideoDecoder = {0xEE30215D, 0x164F, 0x4A92, {0xA4, 0xEB, 0x9D, 0x4C, 0x13, 0x39, 0x0F, 0x9F}};

// Setting 7 lies between its neighbours; the small dips at 16 and 66 are as the slider has
// always sounded.
const LONG PlayerVolumeTable[100] = {
    -10000, -6418, -6147, -6000, -5892, -4826, -4647, -4405, -4162, -3876, //
    -3614,  -3500, -3492, -3374, -3261, -3100, -3153, -3048, -2947, -2849, //
    -2755,  -2700, -2663, -2575, -2520, -2489, -2406, -2325, -2280, -2246, //
    -2170,  -2095, -2050, -2023, -1952, -1900, -1884, -1834, -1820, -1800, //
    -1780,  -1757, -1695, -1636, -1579, -1521, -1500, -1464, -1436, -1420, //
    -1408,  -1353, -1299, -1246, -1195, -1144, -1096, -1060, -1049, -1020, //
    -1003,  -957,  -912,  -868,  -800,  -774,  -784,  -760,  -744,  -705,  //
    -667,   -630,  -610,  -594,  -570,  -558,  -525,  -493,  -462,  -432,  //
    -403,   -375,  -348,  -322,  -297,  -285,  -273,  -250,  -228,  -207,  //
    -187,   -176,  -168,  -150,  -102,  -75,   -19,   -10,   0,     0,     //
};

namespace {

// The volume slider's top position.
constexpr int kFullVolumeIndex = 100;

CPlayGraph& PlayGraph() {
    static CPlayGraph graph;
    return graph;
}

// Built before the program's entry, like the other process-wide objects.
CPlayGraph& g_playGraph = PlayGraph();

// The callback outlives every graph. Its lock is held only to copy the pointer: the callback
// is called outside it.
struct CallbackHolder {
    CCritSec lock;
    ComPointer<ICoravelPlayCallback> callback; // guarded by lock
};

CallbackHolder& Holder() {
    static CallbackHolder holder;
    return holder;
}

CallbackHolder& g_callbackHolder = Holder();

// Both hook pointers are read and replaced together under the lock, so a reader never gets one
// from the old set and one from the new.
struct HooksHolder {
    CCritSec lock;
    PlayerHooks hooks; // guarded by lock
};

HooksHolder& Hooks() {
    static HooksHolder holder;
    return holder;
}

HooksHolder& g_hooksHolder = Hooks();

// Returns a counted reference, so the object stays alive through the caller's call even if
// PlayerSetCallback replaces it meanwhile. The replaced callback can therefore still receive a
// call that had already fetched it.
ComPointer<ICoravelPlayCallback> CurrentCallback() {
    CritSecGuard guard(g_callbackHolder.lock);
    return g_callbackHolder.callback;
}

} // namespace

// Setting 50 gives -1408, which is -14.08 dB; 98, 99 and 100 all give 0. For -1 or 101 the result
// is false and *volume is not written.
bool PlayerVolumeForIndex(int index, LONG* volume) {
    if (index >= 0 && index < static_cast<int>(ARRAYSIZE(PlayerVolumeTable))) {
        *volume = PlayerVolumeTable[index];
        return true;
    }
    // 100 is one past the table's last index, so it needs a case of its own.
    if (index == kFullVolumeIndex) {
        *volume = 0;
        return true;
    }
    return false;
}

int PlayerSetCallback(ICoravelPlayCallback* callback) {
    CoInitialize(nullptr);
    // Must be declared before the guard: locals are destroyed in reverse order, so the lock is
    // left first and only then is the old reference released. Dropping the last reference can run
    // the callback's own clean-up code, which should not run under this lock.
    ComPointer<ICoravelPlayCallback> old; // released after the lock is left
    CritSecGuard guard(g_callbackHolder.lock);
    old = g_callbackHolder.callback;
    g_callbackHolder.callback = callback;
    return 0;
}

int PlayerOpen(const wchar_t* path) {
    // CoInitialize returns S_FALSE on a thread where COM is already initialised the same way, and
    // that counts as success. A thread already set up as multithreaded gets RPC_E_CHANGED_MODE,
    // and then the graph is not touched.
    if (FAILED(CoInitialize(nullptr)))
        return -1;
    return SUCCEEDED(g_playGraph.Open(path)) ? 0 : -1;
}

// The 0 returned does not tell whether *duration was written, so the caller should set it
// beforehand.
int PlayerGetDuration(LONGLONG* duration) {
    if (SUCCEEDED(CoInitialize(nullptr)))
        g_playGraph.GetDuration(duration);
    return 0;
}

int PlayerGetPosition(LONGLONG* position) {
    g_playGraph.GetPosition(position);
    return 0;
}

// The graph's own result is dropped here, as in the other transport calls, so 0 does not prove
// that playback began.
int PlayerPlay() {
    g_playGraph.Play();
    return 0;
}

int PlayerPause() {
    g_playGraph.Pause();
    return 0;
}

int PlayerStop() {
    g_playGraph.Stop();
    return 0;
}

int PlayerSetVolume(int index) {
    LONG volume = 0;
    // A setting outside 0..100 leaves the current volume as it is.
    if (PlayerVolumeForIndex(index, &volume))
        g_playGraph.SetVolume(volume);
    return 0;
}

int PlayerSeek(LONGLONG position) {
    g_playGraph.Seek(position);
    return 0;
}

int PlayerClose() {
    g_playGraph.Reset();
    return 0;
}

int PlayerNotifyStart() {
    GUID subtype = GUID_NULL;
    int width = 0, height = 0;
    // The result is not checked: OnStart is called even when there is no video type to report, and
    // the initial GUID_NULL and 0 by 0 stand unless the graph overwrites them.
    g_playGraph.GetVideoType(&subtype, &width, &height);
    ComPointer<ICoravelPlayCallback> callback = CurrentCallback();
    if (callback)
        callback->OnStart(subtype, width, height);
    return 0;
}

int PlayerNotifyComplete() {
    ComPointer<ICoravelPlayCallback> callback = CurrentCallback();
    if (callback)
        callback->OnComplete();
    return 0;
}

int PlayerDeliverFrame(BYTE* buffer, long length, double time) {
    GUID subtype = GUID_NULL;
    int width = 0, height = 0;
    // Unlike in PlayerNotifyStart, a failure here stops the call: a frame whose type and size are
    // unknown is not passed on.
    if (FAILED(g_playGraph.GetVideoType(&subtype, &width, &height)))
        return -1;
    return PlayerForwardFrame(buffer, length, width, height, subtype, time);
}

// Runs the callback on the calling thread with the caller's own buffer, not a copy. With no
// callback set the frame is dropped and the result is still 0.
int PlayerForwardFrame(BYTE* buffer, long length, int width, int height, GUID subtype, double time) {
    ComPointer<ICoravelPlayCallback> callback = CurrentCallback();
    if (callback)
        callback->OnSample(buffer, length, width, height, subtype, time);
    return 0;
}

// Handing back the replaced set lets a caller restore it later with a second call.
PlayerHooks PlayerReplaceHooks(const PlayerHooks& hooks) {
    CritSecGuard guard(g_hooksHolder.lock);
    const PlayerHooks previous = g_hooksHolder.hooks;
    g_hooksHolder.hooks = hooks;
    return previous;
}

// Returns a copy, so a thread that already fetched it may still call a hook after it has been
// replaced.
PlayerHooks PlayerCurrentHooks() {
    CritSecGuard guard(g_hooksHolder.lock);
    return g_hooksHolder.hooks;
}
