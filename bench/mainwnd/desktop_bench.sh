#!/usr/bin/env bash
# What the frog costs a desktop, next to oneko and a bare Qt 6 window of the same size. Every program runs on
# an Xvfb of its own with its own pointer, all at the same time: the frog in the rain scene (4 frames a
# second), the frog in the sun scene (it croaks), oneko (which polls the pointer) and the bare window. A
# PulseAudio server with a null sink runs for the whole benchmark (the frogs croak into it through ALSA).
# Three pointer phases of SECONDS each, the same on every display:
#   away    the pointer still, away from the window
#   across  the pointer moving over the desktop, away from the window (about 20 moves a second)
#   inside  the pointer moving inside the window's outline (for the frog: its popup is up), 20 moves a second;
#           measured after 3 s of the same moves, whose CPU is reported on its own (the first hover)
# with STEADY seconds of the pointer away (croaks go on) between across and inside. Reported per program:
# CPU seconds a minute (the run time of all threads as the scheduler counts it in nanoseconds, plus utime +
# stime of reaped children such as the croak helper; a thread that ended within the phase is left out) and
# wake-ups a second (voluntary context switches of all threads) in each phase, the resident memory at the
# end of the steady phase (before anything hovered the frog) and at the end (after the popup), the peak
# over the whole run (VmHWM), the time from exec to the first drawing into the window (map_timer) and how
# often a sink input was open in the steady phase (only while a croak plays).
# Every figure is read from /proc and the X server's events, never timed by sleeping. Then the croak helper alone on the null sink:
# its peak memory and how long it lives after its sound ends; and exec to first drawn, medians of alternating
# starts of the frog and the bare window.
#   bench/mainwnd/desktop_bench.sh [BUILD_DIR] [SECONDS] [STEADY]
# PLIMBO_BENCH_PERF=1 records a perf profile of the rain frog in the inside phase ($work/perf-inside.txt,
# printed at the end).
set -euo pipefail
build="${1:-build}"
seconds="${2:-60}"
steady="${3:-600}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$root" && cd "$build" && pwd)"
export PATH="$PATH:/usr/games"

work="$(mktemp -d)"
cleanup() {
    for p in $(jobs -p); do kill "$p" 2>/dev/null || true; done
    [ -n "${pa_pid:-}" ] && kill "$pa_pid" 2>/dev/null || true
    for p in "${prog_pid[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
    for p in "${xvfb_pid[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The sound server: PulseAudio with a null sink, on a socket of the benchmark's own.
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native"
mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$PULSE_RUNTIME_PATH"
HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --load="module-native-protocol-unix socket=$work/pulse/native" \
    --load="module-null-sink sink_name=bench" --load="module-always-sink" >"$work/pulse.log" 2>&1 &
pa_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "no PulseAudio server" >&2; exit 1; }

names=(frog-rain frog-sun oneko bare-qt)
declare -A prog_pid xvfb_pid display_of drawn_of winx winy winw winh
# Window geometry for the pointer paths: the frogs are placed, oneko and the bare window are found.
start_display() {  # name
    local d=":$((100 + RANDOM % 800))"
    while [ -e "/tmp/.X11-unix/X${d#:}" ]; do d=":$((100 + RANDOM % 800))"; done
    Xvfb "$d" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid[$1]=$!
    for _ in $(seq 100); do DISPLAY="$d" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY="$d" xsetroot -solid '#3a6ea5'
    display_of[$1]="$d"
}

frog_home() {  # name artID weather-word
    local home="$work/$1"
    mkdir -p "$home/config/Norvant" "$home/cache" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    printf '[CDiveresesPropPage]\nm_bDontConnect2Net=1\n[CTranslator]\nLanguage=1\n[CStaedteWetterDlg]\nDefaultCity=182\n[CQuendrikDlg]\nWndX=400\nWndY=300\n' \
        >"$home/config/Norvant/plimbo.ini"
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" "$build/bench/mainwnd/write_cache" 1 \
        "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@$3@ artID=@$2@ t$(printf '\xb0')C=@8@ t$(printf '\xb0')F=@46@ vd=@$(date +%d.%m.%Y)@</Dedaro>"$'\r\n'
}

launch() {  # name command...
    local name="$1"; shift
    local home="$work/$name" line
    mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
    line="$(DISPLAY="${display_of[$name]}" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        "$build/bench/mainwnd/map_timer" --timeout 30 -- "$@")"
    prog_pid[$name]="$(awk '{print $2}' <<<"$line")"
    drawn_of[$name]="$(awk '{print $6}' <<<"$line")"
}

locate() {  # name: the window's geometry on its display
    local name="$1" wid geometry
    if [[ $name == frog-* ]]; then
        winx[$name]=400; winy[$name]=300; winw[$name]=186; winh[$name]=333
        return
    fi
    wid="$(DISPLAY="${display_of[$name]}" xdotool search --onlyvisible --pid "${prog_pid[$name]}" 2>/dev/null | head -1 || true)"
    if [ -n "$wid" ]; then
        geometry="$(DISPLAY="${display_of[$name]}" xwininfo -id "$wid")"
        winx[$name]="$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")"
        winy[$name]="$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")"
        winw[$name]="$(awk '/Width:/ {print $2}' <<<"$geometry")"
        winh[$name]="$(awk '/Height:/ {print $2}' <<<"$geometry")"
    else
        winx[$name]=0; winy[$name]=0; winw[$name]=186; winh[$name]=333
    fi
}

cpu_ns() {  # pid: CPU nanoseconds of its threads (schedstat, exact) plus its reaped children's (clock ticks)
    local threads children
    threads=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}')
    children=$(awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f", ($16 + $17) * 1e9 / hz}' "/proc/$1/stat")
    echo $((threads + children))
}
switches() {  # pid: voluntary context switches of all its threads
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'
}

drive() {  # name phase seconds: moves the pointer on that program's display
    local name="$1" phase="$2" until=$((SECONDS + $3)) d="${display_of[$1]}"
    local x0 y0 pts
    case "$phase" in
        away) DISPLAY="$d" xdotool mousemove 1200 40; sleep "$3"; return ;;
        across) x0=800; y0=700; pts="0,0 60,20 120,40 180,60 120,80 60,60" ;;
        inside)
            if [[ $name == frog-* ]]; then
                x0=$((winx[$name] + 60)); y0=$((winy[$name] + 190)); pts="0,0 15,10 30,20 45,30 30,40 15,30"
            elif [ "$name" = oneko ]; then
                x0=640; y0=512; pts="0,0 15,10 30,20 45,30 30,40 15,30"  # the cat runs after the pointer
            else
                x0=$((winx[$name] + 40)); y0=$((winy[$name] + 100)); pts="0,0 15,10 30,20 45,30 30,40 15,30"
            fi ;;
    esac
    while [ $SECONDS -lt $until ]; do
        for p in $pts; do
            DISPLAY="$d" xdotool mousemove $((x0 + ${p%,*})) $((y0 + ${p#*,}))
            sleep 0.05
        done
    done
}

# Start everything, each on its own display, at the same time.
frog_home frog-rain 9 Regen
frog_home frog-sun 1 sonnig
for name in "${names[@]}"; do start_display "$name"; done
launch frog-rain "$build/app/plimbo"
launch frog-sun "$build/app/plimbo"
command -v oneko >/dev/null && launch oneko oneko || names=(frog-rain frog-sun bare-qt)
launch bare-qt "$build/bench/mainwnd/bare_qt_window"
for name in "${names[@]}"; do locate "$name"; done
sleep "${PLIMBO_BENCH_WARMUP:-10}"  # start-up and one-time work settle first

declare -A cpu wake rss peak first
open_inputs=0
open_samples=0
samples=0
steady_phase() {  # pointer away; the sun frog croaks meanwhile. Sink inputs are sampled: open only in a croak.
    for name in "${names[@]}"; do DISPLAY="${display_of[$name]}" xdotool mousemove 1200 40; done
    local end=$((SECONDS + steady)) n
    while [ $SECONDS -lt $end ]; do
        n=$(pactl list short sink-inputs 2>/dev/null | wc -l)
        [ "$n" -gt "$open_inputs" ] && open_inputs=$n
        [ "$n" -gt 0 ] && open_samples=$((open_samples + 1))
        samples=$((samples + 1))
        sleep 2
    done
    for name in "${names[@]}"; do
        rss[$name,steady]=$(awk '/^VmRSS/ {print $2}' "/proc/${prog_pid[$name]}/status")
    done
}
phases=(away across inside)
for phase in "${phases[@]}"; do
    [ "$phase" = inside ] && steady_phase
    declare -A t0 s0
    if [ "$phase" = inside ]; then
        # The first hover: the popup comes up and loads the font stack, once. Its cost is reported on its
        # own; the phase measures the pointer moving with the popup up.
        for name in "${names[@]}"; do t0[$name]=$(cpu_ns "${prog_pid[$name]}"); done
        for name in "${names[@]}"; do drive "$name" inside 3 & done
        wait $(jobs -p | grep -v "^$pa_pid$" | grep -v -F -x -f <(printf '%s\n' "${xvfb_pid[@]}")) 2>/dev/null || true
        for name in "${names[@]}"; do
            first[$name]=$(bc -l <<<"($(cpu_ns "${prog_pid[$name]}") - ${t0[$name]}) / 1000000")
        done
    fi
    for name in "${names[@]}"; do t0[$name]=$(cpu_ns "${prog_pid[$name]}"); s0[$name]=$(switches "${prog_pid[$name]}"); done
    for name in "${names[@]}"; do drive "$name" "$phase" "$seconds" & done
    if [ "$phase" = inside ] && [ "${PLIMBO_BENCH_PERF:-0}" = 1 ] && command -v perf >/dev/null; then
        perf record -g -o "$work/perf.data" -p "${prog_pid[frog-rain]}" -- sleep $((seconds / 2)) >/dev/null 2>&1 || true
    fi
    wait $(jobs -p | grep -v "^$pa_pid$" | grep -v -F -x -f <(printf '%s\n' "${xvfb_pid[@]}")) 2>/dev/null || true
    for name in "${names[@]}"; do
        cpu[$name,$phase]=$(bc -l <<<"($(cpu_ns "${prog_pid[$name]}") - ${t0[$name]}) / 1000000000 * 60 / $seconds")
        wake[$name,$phase]=$(bc -l <<<"($(switches "${prog_pid[$name]}") - ${s0[$name]}) / $seconds")
    done
    unset t0 s0
done

for name in "${names[@]}"; do
    rss[$name,end]=$(awk '/^VmRSS/ {print $2}' "/proc/${prog_pid[$name]}/status")
    peak[$name]=$(awk '/^VmHWM/ {print $2}' "/proc/${prog_pid[$name]}/status")
done

mb() { bc -l <<<"$1 / 1024"; }
printf '| program | away: CPU s/min, wake-ups/s | across | inside | RSS after %s s away | RSS at the end | peak RSS | exec to first drawn |\n' "$steady"
printf '|---|---|---|---|---|---|---|---|\n'
for name in "${names[@]}"; do
    printf '| %s | %.3f s, %.1f/s | %.3f s, %.1f/s | %.3f s, %.1f/s | %.1f MB (%.2f x) | %.1f MB (%.2f x) | %.1f MB (%.2f x) | %s ms |\n' "$name" \
        "${cpu[$name,away]}" "${wake[$name,away]}" "${cpu[$name,across]}" "${wake[$name,across]}" \
        "${cpu[$name,inside]}" "${wake[$name,inside]}" \
        "$(mb "${rss[$name,steady]}")" "$(bc -l <<<"${rss[$name,steady]} / ${rss[bare-qt,steady]}")" \
        "$(mb "${rss[$name,end]}")" "$(bc -l <<<"${rss[$name,end]} / ${rss[bare-qt,end]}")" \
        "$(mb "${peak[$name]}")" "$(bc -l <<<"${peak[$name]} / ${peak[bare-qt]}")" "${drawn_of[$name]}"
done
echo
printf 'First hover (3 s of the inside moves, the popup comes up):'
for name in "${names[@]}"; do printf ' %s %.1f ms;' "$name" "${first[$name]}"; done
echo
echo "Steady phase, sampled every 2 s: a sink input open in $open_samples of $samples samples (at most $open_inputs at once)"

# The croak helper alone on the null sink: its peak and how long it outlives its sound.
wav="$build/res/306.wav"
if [ -x "$build/lib/plimbo/plimbo-croak" ] && [ -f "$wav" ]; then
    bytes=$(( $(stat -c %s "$wav") - 44 ))
    sound=$(bc -l <<<"$bytes / 22050")
    # An idle null sink sleeps up to 2 s before it starts rendering a new stream, where a device plays at
    # once: a silent stream of low latency keeps it rendering, so that the sound ends 0.42 s after it starts.
    pacat --raw --latency-msec=20 /dev/zero >/dev/null 2>&1 &
    keep_awake=$!
    sleep 1
    for i in 1 2 3 4 5; do
        /usr/bin/time -f "%e %M" -o "$work/croak.$i" "$build/lib/plimbo/plimbo-croak" "$wav" || true
        sleep 1
    done
    kill "$keep_awake" 2>/dev/null || true
    cat "$work"/croak.* | awk -v s="$sound" '{e = $1 - s; if (e > m) m = e; if (n == 0 || e < lo) lo = e; if ($2 > p) p = $2; n++}
        END {printf "Croak helper on the null sink, kept rendering: sound %.2f s, exit after its end %.2f to %.2f s, peak %.1f MB (%d runs)\n", s, lo, m, p / 1024, n}'
fi

# Exec to first drawn, medians of alternating starts on a quiet display of its own.
for name in "${names[@]}"; do kill "${prog_pid[$name]}" 2>/dev/null || true; done
start_display startup
frog_home startup 9 Regen
declare -a frog_ms bare_ms
for i in $(seq "${PLIMBO_BENCH_STARTS:-10}"); do
    for which in frog bare; do
        if [ $which = frog ]; then cmd=("$build/app/plimbo"); else cmd=("$build/bench/mainwnd/bare_qt_window"); fi
        line="$(DISPLAY="${display_of[startup]}" XDG_CONFIG_HOME="$work/startup/config" XDG_CACHE_HOME="$work/startup/cache" \
            XDG_DATA_HOME="$work/startup/data" XDG_RUNTIME_DIR="$work/startup/runtime" \
            "$build/bench/mainwnd/map_timer" --timeout 30 -- "${cmd[@]}")"
        pid="$(awk '{print $2}' <<<"$line")"
        if [ $which = frog ]; then frog_ms+=("$(awk '{print $6}' <<<"$line")"); else bare_ms+=("$(awk '{print $6}' <<<"$line")"); fi
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    done
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
fm=$(median "${frog_ms[@]}")
bm=$(median "${bare_ms[@]}")
printf 'Exec to first drawn, medians of %s alternating starts: frog %s ms, bare Qt %s ms (%.2f x)\n' \
    "${#frog_ms[@]}" "$fm" "$bm" "$(bc -l <<<"$fm / $bm")"

if [ -f "$work/perf.data" ]; then
    perf report -i "$work/perf.data" --stdio --no-children --sort symbol 2>/dev/null >"$work/perf.txt" || true
    echo "perf, rain frog, inside phase: top frames"
    grep -E '^ +[0-9]' "$work/perf.txt" | head -15 || true
fi
