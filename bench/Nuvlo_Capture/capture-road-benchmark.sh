#!/usr/bin/env bash
# The capture road of the real program, signed in against the local service, on an Xvfb and a
# private session bus of its own (the service's fixed ports: holds the machine's test lock):
# Enter to notification for a full screen of text with its parts, then memory over a day of
# captures (50 of them, a 65 s rest that passes the idle release, one capture that reloads; about
# five minutes).
#   bash bench/Nuvlo_Capture/capture-road-benchmark.sh [captures=9] [day-captures=50, 0: none] [--page=LANGUAGE] [--seed=N]
#                                                       [--desktop=LOCALE]
# --page=LANGUAGE (a catalogue code: de, ru, zh_CN, ko, ar...; see support/ScreenLanguages.h)
# captures a generated dense 1080p page of that language instead of the prose screen (target 1.5 s
# Enter to notification), with a warm Tesseract engine's reading of the same page, told its
# language, beside it. The page's text comes from the language's installed catalogues
# (recognition-screens-benchmark.sh installs the fonts and the peer's data it needs).
# --desktop=LOCALE (de_DE.UTF-8) runs the program on a desktop set to that locale, whose language is
# the user's own; by default C.UTF-8, an English desktop.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"
positional=() page_language="" seed=1 desktop=""
for argument in "$@"; do
    case "$argument" in
        --page=*) page_language="${argument#--page=}" ;;
        --seed=*) seed="${argument#--seed=}" ;;
        --desktop=*) desktop="${argument#--desktop=}" ;;
        *) positional+=("$argument") ;;
    esac
done
captures="${positional[0]:-9}" day_captures="${positional[1]:-50}"
targets=(bench_TextCaptureBenchmark bench_CaptureDayMemoryBenchmark nuvlo-capture webengine-embeds)
[[ -n "$page_language" ]] && targets+=(bench_RecognitionScreensBenchmark bench_RecognitionScreensPeer)
cmake --build build --target "${targets[@]}" >/dev/null

exec 9>/tmp/nuvlo-scripts-test.lock
flock 9
source scripts/lib/services.sh
work=$(mktemp -d /tmp/nuvlo-capture-road-bench.XXXXXX)
trap 'stop_services; rm -rf "$work"' EXIT

page_arguments=()
if [[ -n "$page_language" ]]; then
    mkdir -p "$work/page"
    languages=$(build/bench/bench_RecognitionScreensBenchmark --render --languages="$page_language" --layout=document \
        --seed="$seed" --out="$work/page/0.png" | cut -d' ' -f2)
    # The peer: one warm engine told the page's language, with the program's thread settings.
    read -r _ _ _ _ peer_wall peer_cpu _ < <(OMP_THREAD_LIMIT=1 build/bench/bench_RecognitionScreensPeer --work="$work/page" \
        --languages="$languages" --screens=0 --repetitions=3)
    page_arguments=(--page="$work/page/0.png" --peer-wall="$peer_wall" --peer-cpu="$peer_cpu")
fi

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
start_local_service "$top" "$work/service"
start_xvfb
start_session_bus "$work"
export QT_QPA_PLATFORM=xcb
if [[ -n "$desktop" ]]; then
    unset LANGUAGE LC_ALL LC_MESSAGES
    export LANG="$desktop"
fi
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; the program's desktop ${LANG:-C}"
build/bench/bench_TextCaptureBenchmark "$captures" "${page_arguments[@]}"
if [[ "$day_captures" != 0 ]]; then
    echo
    build/bench/bench_CaptureDayMemoryBenchmark "$day_captures"
fi
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
