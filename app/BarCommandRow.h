#pragma once
// One row of a bar's table with what the bar does with its widget: the widget to build (its
// design rectangle, kind, tooltip and icon), the command the widget's reports send and the bar
// member that keeps the widget's window. A bar builds its widgets from its table and finds the
// sender of a report in the same table, so a widget's place, picture and command are read
// together in one row.
//
// User-interface thread only, like the bars.

#include "app/BarSupport.h"

namespace BarSupport {

// The command of a widget that sends none of its own (a label, a picture).
constexpr WORD kNoCommand = 0xFFFF;

template <class Bar> struct CommandRow {
    WidgetRow widget;
    WORD command;
    ComPointer<Vesko::WindowApiHelpers::IWindow> Bar::*window; // null: the row builds no widget
};

// The row of `rows` whose widget window lParam names, null when none does (an empty window never
// matches).
template <class Bar, size_t N>
const CommandRow<Bar>* FindRow(const Bar& bar, const CommandRow<Bar> (&rows)[N], LPARAM lParam) {
    auto* sender = reinterpret_cast<Vesko::WindowApiHelpers::IWindow*>(lParam);
    if (!sender)
        return nullptr;
    for (const CommandRow<Bar>& row : rows) {
        if (row.window && (bar.*row.window).Get() == sender)
            return &row;
    }
    return nullptr;
}

} // namespace BarSupport
