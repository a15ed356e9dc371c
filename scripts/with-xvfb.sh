#!/usr/bin/env bash
# Runs a command inside its own Xvfb server (24-bit, on a free display chosen by the server, which
# does not reset between clients) and stops that server afterwards, by PID, whatever the
# command's outcome. Its exit status is the command's.
#
#   scripts/with-xvfb.sh [--] COMMAND [ARGUMENT...]
#   scripts/with-xvfb.sh --help
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/options.sh"
case "${1:-}" in
    "") options_usage >&2; exit 2 ;;
    --) shift; [ $# -gt 0 ] || { options_usage >&2; exit 2; } ;;
    -*) options_none "$1" ;;
esac

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"

# -noreset: left to itself, the server resets whenever its last client leaves, and hangs up on a
# client that connects meanwhile, such as a second program started as the first one ended.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$fifo_dir/display" \
    2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"' EXIT

if ! read -r -t 10 display_number <"$fifo_dir/display"; then
    echo "Xvfb did not start:" >&2
    cat "$fifo_dir/xvfb.log" >&2
    exit 1
fi

status=0
DISPLAY=":$display_number" "$@" || status=$?
exit "$status"
