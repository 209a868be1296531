#!/usr/bin/env bash
# What the frog costs a desktop all day, next to oneko, xeyes and a bare Qt 6 window of the same size, all
# measured in the same run under one Xvfb: for one minute with the pointer still and one with it moving,
# the CPU seconds used (utime + stime from /proc), the peak resident memory (VmHWM), and the time from exec
# to the window being mapped and to the first drawing into it (map_timer waits for the MapNotify and for
# the first DamageNotify).
#   bench/mainwnd/desktop_bench.sh [BUILD_DIR] [SECONDS]
# PLIMBO_BENCH_WARMUP (seconds, default 10) passes before the first minute starts.
set -euo pipefail
build="${1:-build}"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$root" && cd "$build" && pwd)"

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
       XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

display=":$((100 + RANDOM % 800))"
# -noreset: the server would reset when a measured program, its last client, exits, and refuse the next
# program's connection meanwhile.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xsetroot -solid '#3a6ea5'

# The frog gets cached weather data (the data server's sample, scrambled as the program stores it) and
# no automatic update, so it animates its weather scene and touches no network.
# PLIMBO_BENCH_CACHE names such a file (PlimboNN.tmp; NN is its language); PLIMBO_BENCH_CITY picks the city.
language=1
if [ -n "${PLIMBO_BENCH_CACHE:-}" ]; then
    name="$(basename "$PLIMBO_BENCH_CACHE" | grep -o 'Plimbo[0-9][0-9]\.tmp')"
    mkdir -p "$XDG_CACHE_HOME/Norvant/plimbo" && cp "$PLIMBO_BENCH_CACHE" "$XDG_CACHE_HOME/Norvant/plimbo/$name"
    touch "$XDG_CACHE_HOME/Norvant/plimbo/$name"  # written today: fresh
    language=$((10#${name:6:2}))
fi
mkdir -p "$XDG_CONFIG_HOME/Norvant"
printf '[CDiveresesPropPage]\nm_bDontConnect2Net=1\n[CTranslator]\nLanguage=%s\n[CStaedteWetterDlg]\nDefaultCity=%s\n' \
    "$language" "${PLIMBO_BENCH_CITY:-182}" > "$XDG_CONFIG_HOME/Norvant/plimbo.ini"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

measure() {  # name, command...
    local name="$1"; shift
    local line pid mapped drawn t0 t1 t2 hz
    hz=$(getconf CLK_TCK)
    line="$("$build/bench/mainwnd/map_timer" --timeout 30 -- "$@")"
    pid="$(awk '{print $2}' <<<"$line")"
    mapped="$(awk '{print $4}' <<<"$line")"
    drawn="$(awk '{print $6}' <<<"$line")"
    sleep "${PLIMBO_BENCH_WARMUP:-10}"  # start-up and one-time work (fonts, the sound backend) settle first
    t0=$(cpu_ticks "$pid")
    xdotool mousemove 5 5
    sleep "$seconds"
    t1=$(cpu_ticks "$pid")
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        for x in 500 560 620 680 620 560; do xdotool mousemove "$x" 400; sleep 0.05; done
    done
    t2=$(cpu_ticks "$pid")
    printf '%-16s %8.2f %8.2f %9s %9s %9s\n' "$name" "$(bc -l <<<"($t1 - $t0) / $hz")" \
        "$(bc -l <<<"($t2 - $t1) / $hz")" "$(peak_kib "$pid")" "$mapped" "$drawn"
    kill "$pid" 2>/dev/null || true
    # The program is map_timer's child, not ours: wait for it to go before the next one starts.
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
}

printf '%-16s %8s %8s %9s %9s %9s\n' program cpu_still cpu_move peak_KiB mapped_ms drawn_ms
printf '%-16s %8s %8s %9s %9s %9s\n' "" "(s/${seconds}s)" "(s/${seconds}s)" "" "" ""
measure plimbo "$build/app/plimbo"
export PATH="$PATH:/usr/games"
command -v oneko >/dev/null && measure oneko oneko
command -v xeyes >/dev/null && measure xeyes xeyes
measure bare-qt "$build/bench/mainwnd/bare_qt_window"
