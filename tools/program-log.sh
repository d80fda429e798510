#!/usr/bin/env bash
# Sourced by the scripts that start the program under Wine (WINEPREFIX and PELLATIX_WINE set):
# reads the program's log in the prefix's temporary folder and keeps what a crash left.
#
# Any crash of the program is a failure, wherever it faulted: the module an access faulted in
# is not always the one at fault (a Direct2D resource used after its release, a wrong pitch, two
# threads on one target all fault inside Wine's graphics modules). No script starts the program
# again after one.

program_log() { find "$WINEPREFIX/drive_c/users" -name MorvaneSoftLog.txt 2>/dev/null | head -n 1; }
program_dump() { find "$WINEPREFIX/drive_c/users" -name MorvaneDumpfile.dmp 2>/dev/null | head -n 1; }

# The number of lines the log has now: where the lines of a program started next begin. A dump
# an earlier start left is removed, so that a dump found later is this start's.
program_log_length() {
    local log dump
    dump=$(program_dump)
    [ -n "$dump" ] && rm -f "$dump"
    log=$(program_log)
    if [ -n "$log" ]; then wc -l <"$log"; else echo 0; fi
}

# The log's lines after the first $1.
program_log_since() {
    local log
    log=$(program_log)
    [ -n "$log" ] && tail -n +"$(($1 + 1))" "$log" | tr -d '\r'
}

# The crash handler's line ("Unhandled exception 0x... at <module>+0x... on thread ...") logged
# after line $1, without its time stamp; nothing when none was.
program_crash_line() {
    local crash
    crash=$(program_log_since "$1" | grep -a "Unhandled exception" | tail -n 1)
    [ -n "$crash" ] && echo "${crash#*] }"
}

# Keeps what the program (process $3, if still running) left after line $1 of its log in the
# folder $2: its log lines
# (program-log.txt), its dump (MorvaneDumpfile.dmp, once the crash handler has finished writing
# it) and, where Wine's debugger can read the dump, the backtrace of every thread
# (backtrace.txt). Prints the crash line, if any, and where the evidence is.
keep_crash_evidence() {
    local since=$1 folder=$2 pid=${3:-} crash dump
    mkdir -p "$folder"
    program_log_since "$since" >"$folder/program-log.txt"
    crash=$(program_crash_line "$since")
    if [ -n "$crash" ]; then
        echo "CRASH: the program's crash handler logged: $crash" >&2
        # The handler logs first and writes the dump next, which takes Wine a while; the
        # process ends when it is written.
        for _ in $(seq 1 300); do
            [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    dump=$(program_dump)
    if [ -n "$dump" ]; then
        cp -f "$dump" "$folder/MorvaneDumpfile.dmp"
        # Wine's debugger is switched off in the prefix for the tests (no window waits on a
        # crash); it is allowed for this one command, which only reads the dump.
        printf 'bt all\nquit\n' | WINEDLLOVERRIDES='mscoree=d;mshtml=d' timeout 60 "$PELLATIX_WINE" winedbg \
            "Z:$(echo "$folder/MorvaneDumpfile.dmp" | tr / '\\')" >"$folder/backtrace.txt" 2>&1 </dev/stdin ||
            echo "(Wine's debugger could not read the dump)" >>"$folder/backtrace.txt"
    fi
    echo "the program's log${dump:+, its dump and a backtrace} are in $folder" >&2
}

# Waits (20 s at most) for the program, process $1 of this shell, to end after its window was
# closed. Fails, with the reason in end_problem, when it is still running, ended with an exit
# code other than 0 or logged a crash after line $2 of its log.
await_program_end() {
    local pid=$1 since=$2 rc
    end_problem=
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        end_problem="the program did not end within 20 s of closing its window"
        return 1
    fi
    wait "$pid"
    rc=$?
    echo "the program ended with exit code $rc"
    if [ "$rc" -ne 0 ]; then
        end_problem="the program ended with exit code $rc"
    elif [ -n "$(program_crash_line "$since")" ]; then
        end_problem="the program logged a crash"
    fi
    [ -z "$end_problem" ]
}
