/*
 * Lists each area's name, left, top, width and height in WindowArea order; the bars overlap
 * Preview's rectangle.
 */
#include "app/WindowAreaTable.h"

const LayoutRow kWindowAreaTable[AreaCount] = {
    {L"TopBar", 0, 0, 1000, 50},
    {L"BottomBar", 0, 590, 650, 50},
    {L"BottomRightBar", 650, 590, 350, 50},
    {L"LeftBar", 0, 50, 50, 540},
    {L"RightBar", 950, 50, 50, 540},
    {L"FullScreen", 840, 160, 50, 50},
    {L"Preview", 0, 0, 1000, 640},
};
