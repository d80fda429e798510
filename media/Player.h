#pragma once
// The player's functions: the only way other code opens a recording for playback and drives
// its transport. Frames, the video type and the end of the stream come back through the
// ICoravelPlayCallback set with PlayerSetCallback.

#include <windows.h>

#include "media/ICoravelPlayCallback.h"

// The outside filters that play files other than AVI, found by class identifier only.
// LAV splitter source {B98D13E7-55DB-4385-A33D-09FD1BA26338}.
extern const CLSID CLSID_LavSplitterSource;
// LAV video decoder {EE30215D-164F-4A92-A4EB-9D4C13390F9F}.
extern const CLSID CLSID_LavVideoDecoder;

// The sound volume of each volume setting 0..99, in hundredths of a decibel (-10000 silence,
// 0 full volume).
extern const LONG PlayerVolumeTable[100];
// The volume of a setting: 0..99 from the table, 100 full volume. False for any other setting.
bool PlayerVolumeForIndex(int index, LONG* volume);

// Sets the callback that receives every later open's type, frames and end of stream (null
// clears it). The holder keeps a reference. Returns 0.
int PlayerSetCallback(ICoravelPlayCallback* callback);
// Tears down what was open, builds the graph for `path` and runs it: 0, or -1 when the file
// cannot be played. ICoravelPlayCallback::OnStart is called in both cases.
int PlayerOpen(const wchar_t* path);
// Duration and current position of the open file, 100-nanosecond units. Return 0.
int PlayerGetDuration(LONGLONG* duration);
int PlayerGetPosition(LONGLONG* position);
// Transport. Without an open file each does nothing. Return 0.
int PlayerPlay();
int PlayerPause();
// Stops and rewinds; only a new PlayerOpen plays again.
int PlayerStop();
int PlayerSetVolume(int index);
int PlayerSeek(LONGLONG position);
// Tears the graph down and releases it, as at exit; the callback stays set. Returns 0.
int PlayerClose();

// The graph's own paths to the callback (the frame callback and the event thread use them).
int PlayerNotifyStart();
int PlayerNotifyComplete();
int PlayerDeliverFrame(BYTE* buffer, long length, double time);
int PlayerForwardFrame(BYTE* buffer, long length, int width, int height, GUID subtype, double time);

// Points where tests hold the player's threads to steer a race; the program sets none. Each
// is called, when set, on the thread named.
struct PlayerHooks {
    void (*eventThreadEnding)() = nullptr; // the event thread, once it has decided to end
    void (*graphRunning)() = nullptr;      // the opening thread, once the new graph was told to run
};
// Installs `hooks` for every later call and returns those it replaces.
PlayerHooks PlayerReplaceHooks(const PlayerHooks& hooks);
PlayerHooks PlayerCurrentHooks();
