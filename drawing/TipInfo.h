#pragma once
// TipInfo: one on-screen tip (a two-line text and an icon). Every sender of tips keeps one as
// a member and posts its address, so the record outlives the posted message; the receiver
// copies it when it handles the message.

#include <string>

struct TipInfo {
    std::wstring text;     // the localised label, "\n", the value
    std::wstring iconPath; // full path of a PNG file under the program's Resources folder
    int iconNumber = 0;    // the picture resource number sent along with the tip
};
