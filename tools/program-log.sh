#!/usr/bin/env bash
# Sourced by the scripts that start the program under Wine (WINEPREFIX set): reads the
# program's log in the prefix's temporary folder, tells a crash inside Wine's graphics modules
# from any other by the module the crash handler names, and names the processor to start the
# program on.
#
# Wine 8 now and then killed the program in wined3d while it drew a bar button (README, "The
# Wine version"); should Wine do so, the scripts start it again.

program_log() { find "$WINEPREFIX/drive_c/users" -name MorvaneSoftLog.txt 2>/dev/null | head -n 1; }

# The number of lines the log has now: where the lines of a program started next begin.
program_log_length() {
    local log
    log=$(program_log)
    if [ -n "$log" ]; then wc -l <"$log"; else echo 0; fi
}

# The log's lines after the first $1.
program_log_since() {
    local log
    log=$(program_log)
    [ -n "$log" ] && tail -n +"$(($1 + 1))" "$log" | tr -d '\r'
}

# Succeeds, printing the crash line, when the last crash logged after line $1 happened in one of
# Wine's graphics modules.
wine_graphics_crash_since() {
    local crash
    crash=$(program_log_since "$1" | grep -a "Unhandled exception" | tail -n 1)
    echo "$crash" | grep -Eq " at (wined3d|d3d10core|d3d11|dxgi|d2d1)\.dll\+" || return 1
    echo "${crash#*] }"
}

# The words that start a command on the first processor this shell may run on ("taskset -c N"),
# or none where the affinity cannot be set: with its threads on one processor the program did
# not meet Wine 8's wined3d fault.
on_one_cpu() {
    local cpu
    cpu=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/[-,].*//')
    if [ -n "$cpu" ] && taskset -c "$cpu" true 2>/dev/null; then echo "taskset -c $cpu"; fi
}
