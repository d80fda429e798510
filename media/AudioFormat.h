#pragma once
// AudioFormat: one media type a microphone offers, with its subtype's name for the lists the
// user chooses from. Owned by its AudioDevice and unchanged once made.

#include <windows.h>

#include <mfobjects.h>

#include <string>

#include "foundation/ComPointer.h"

struct AudioFormat {
    std::wstring name;               // the subtype's name, e.g. "MFAudioFormat_PCM"
    ComPointer<IMFMediaType> type;
};
