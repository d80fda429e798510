#pragma once
// TipInfo: one on-screen tip (a two-line text and an icon). Every sender of tips keeps one in a
// PostedTip member (EngineNotification.h) and posts its address, so the record outlives the
// posted message; the sender sets the record whole and the receiver copies it whole, each under
// the record's lock, when it handles the message.

#include <string>

struct TipInfo {
    std::wstring text;     // the localised label, "\n", the value
    std::wstring iconPath; // full path of a PNG file under the program's Resources folder
    int iconNumber = 0;    // the picture resource number sent along with the tip
};
