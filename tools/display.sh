#!/usr/bin/env bash
# Sourced by the run and test scripts: gives this shell an X display (an Xvfb of its own
# when none is set) and stops it again on exit.
#
# Xvfb picks a free display number itself and reports it (-displayfd): several scripts on one
# machine may start displays at once, and one that guessed a number another had just taken
# would end up drawing on the other's display.
start_virtual_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
    local numbers n=
    numbers=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numbers" >/dev/null 2>&1 &
    PELLATIX_XVFB_PID=$!
    for _ in $(seq 1 100); do
        n=$(head -n 1 "$numbers")
        [ -n "$n" ] && break
        kill -0 "$PELLATIX_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numbers"
    if [ -n "$n" ] && kill -0 "$PELLATIX_XVFB_PID" 2>/dev/null; then
        export DISPLAY=":$n"
        return 0
    fi
    kill "$PELLATIX_XVFB_PID" 2>/dev/null || true
    echo "could not start Xvfb" >&2
    return 1
}

stop_virtual_display() {
    if [ -n "${PELLATIX_XVFB_PID:-}" ]; then
        kill "$PELLATIX_XVFB_PID" 2>/dev/null || true
        wait "$PELLATIX_XVFB_PID" 2>/dev/null || true
    fi
}
