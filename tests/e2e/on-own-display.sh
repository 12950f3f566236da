#!/usr/bin/env bash
# Runs a command on an X display of its own with one screen of the given size, for the runs that
# need a screen size of the users' own (1366x768, a laptop's) rather than the test display's two
# fixed screens. The display ends with the command; the command's status is this script's.
#
#     on-own-display.sh 1366x768 <command...>
set -euo pipefail
size=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/services.sh"
trap stop_services EXIT
needs_program Xvfb "the window-place runs"
start_xvfb_on_free_display 121 160 /dev/null -screen 0 "${size}x24"
"$@"
