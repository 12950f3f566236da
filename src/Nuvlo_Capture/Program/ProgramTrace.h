#pragma once

// A line-per-event account of what the running program shows, for the whole-program tests and
// the start-up benchmark, which watch the real binary from outside: written to standard error
// only when NUVLO_CAPTURE_TRACE=1 is in the environment, and silent otherwise. Each line is
//
//     trace <milliseconds since the program started> <event> [<details>]
//
// It names states and titles only (menu items, window identifiers, alerts), never user data.

#include <string_view>

class QMenu;

namespace nuvlo::capture {

class ProgramTrace {
public:
    // Reads the environment once; the start of the clock is the first call.
    static bool enabled();
    static void write(std::string_view event, std::string_view details = {});
    // Writes "menu <item> | <item> ..." whenever the menu's items or their states change (a
    // disabled item is written in brackets).
    static void watchMenu(QMenu& menu);
};

}  // namespace nuvlo::capture
