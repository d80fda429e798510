#!/usr/bin/env bash
# Sourced by the run and test scripts: gives this shell an X display (an Xvfb of its own
# when none is set) and stops it again on exit.
start_virtual_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        PELLATIX_XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 1 50); do
            if xdpyinfo >/dev/null 2>&1; then return 0; fi
            sleep 0.1
        done
        kill "$PELLATIX_XVFB_PID" 2>/dev/null || true
    done
    echo "could not start Xvfb" >&2
    return 1
}

stop_virtual_display() {
    if [ -n "${PELLATIX_XVFB_PID:-}" ]; then
        kill "$PELLATIX_XVFB_PID" 2>/dev/null || true
        wait "$PELLATIX_XVFB_PID" 2>/dev/null || true
    fi
}
