#!/usr/bin/env bash
# The data server under load and attack, beside an anchor server measured in the same run:
#   bench/dataserver/http_bench.sh [SERVER] [ANCHOR]
# SERVER defaults to build/dataserver/plimbo-dataserver; ANCHOR is another plimbo-dataserver build (e.g. the
# last one on cpp-httplib, built from an older commit in a build folder of its own), measured the same way.
# Each scenario starts a fresh server (--port 0, the bundled sample) and reports, as one line per server:
#   ab, ab -k        ab -n 20000 -c 200 on plimbo_eng.txt without and with keep-alive: requests/s, failed
#                    requests, the longest request
#   slowloris        200 connections sending a header byte every 10 s, reopened when cut
#   idle             2000 connections opened and left idle, reopened when closed
#   idle 5000        the same with 5000: more than one address (127.0.0.1) may hold
#   body             one GET carrying a 400 MB body
#   (the three attacks run for BENCH_SECONDS, default 30, while a good client fetches plimbo_eng.txt every
#   100 ms: its requests, failures (none within 10 s, or no complete 200) and slowest request)
# and the server's peak resident memory (VmHWM) over the scenario. Needs ab (apache2-utils) and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=${1:-build/dataserver/plimbo-dataserver}
anchor=${2:-}
seconds=${BENCH_SECONDS:-30}
requests=${BENCH_REQUESTS:-20000}
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true  # the idle flood holds 2000 descriptors on either side

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start_server() {  # binary -> pid, port
    "$1" --port 0 >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 1 3000); do
        [ -s "$work/out" ] && break
        sleep 0.01
    done
    port=$(sed -n '1s|^http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out")
    [ -n "$port" ] || { echo "the server did not start: $(cat "$work/err")" >&2; exit 1; }
}

stop_server() {  # -> peak (MB)
    peak=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" || true
}

run_ab() {  # label, ab options...
    local label=$1
    shift
    ab "$@" -n "$requests" -c 200 -r -s 30 "http://127.0.0.1:$port/plimbo/plimbo_eng.txt" >"$work/ab" 2>&1 || true
    local rps failed longest
    rps=$(awk '/^Requests per second/ { print $4 }' "$work/ab")
    failed=$(awk '/^Failed requests/ { print $3 }' "$work/ab")
    longest=$(awk '/longest request/ { print $2 }' "$work/ab")
    echo "$label: ${rps:-?} requests/s, ${failed:-?} failed, longest ${longest:-?} ms"
}

for binary in ${anchor:+"$anchor"} "$server"; do
    echo "== $binary"
    for scenario in ab ab-k slowloris idle idle5000 body; do
        start_server "$binary"
        case $scenario in
            ab) result=$(run_ab "ab") ;;
            ab-k) result=$(run_ab "ab -k" -k) ;;
            slowloris) result="slowloris 200: $(python3 "$here/flood.py" "$port" slowloris 200 "$seconds")" ;;
            idle) result="idle 2000: $(python3 "$here/flood.py" "$port" idle 2000 "$seconds")" ;;
            idle5000) result="idle 5000: $(python3 "$here/flood.py" "$port" idle 5000 "$seconds")" ;;
            body) result="body 400 MB: $(python3 "$here/flood.py" "$port" body 400)" ;;
        esac
        stop_server
        echo "  $result; peak RSS $peak MB"
    done
done
