#!/usr/bin/env bash
# Runs one command inside the Wine root that tools/setup.sh makes (Debian 13, Wine 10), with
# this project, /tmp (the X display's socket, the Wine server's socket) and the devices shared
# with the machine. Nothing stays mounted when the command ends; the root itself is read-only.
#
#   tools/in-root.sh <command> [args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/.." && pwd)
root=${PELLATIX_WINE_ROOT:-$(bash "$here/setup.sh" --root)}
if [ ! -f "$root/.pellatix-root-complete" ]; then
    echo "in-root: the Wine root $root is not made yet; run tools/setup.sh" >&2
    exit 1
fi

# The root's folders, read-only, on a scratch / (where the project's own path can be made).
args=(--tmpfs /)
for entry in "$root"/*; do
    name=${entry##*/}
    case "$name" in dev | proc | sys | tmp | root | run) continue ;; esac
    if [ -L "$entry" ]; then
        args+=(--symlink "$(readlink "$entry")" "/$name")
    elif [ -d "$entry" ]; then
        args+=(--ro-bind "$entry" "/$name")
    fi
done
args+=(--tmpfs /var/tmp --tmpfs /root --tmpfs /run --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys --bind /tmp /tmp
    --bind "$project" "$project" --setenv PELLATIX_WINE_ROOT "$root" --setenv PELLATIX_IN_ROOT 1
    --die-with-parent)
# A real display's cookie, wherever the session keeps it.
auth=${XAUTHORITY:-${HOME:-/root}/.Xauthority}
if [ -f "$auth" ]; then args+=(--ro-bind "$auth" "$auth" --setenv XAUTHORITY "$auth"); fi
# Start where the caller is when that place exists inside too.
case "$PWD" in
    "$project" | "$project"/* | /tmp | /tmp/*) args+=(--chdir "$PWD") ;;
    *) args+=(--chdir "$project") ;;
esac
exec bwrap "${args[@]}" "$@"
