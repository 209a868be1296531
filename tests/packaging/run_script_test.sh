#!/usr/bin/env bash
# scripts/run from a checkout, with a stand-in frog that records how it was started and fetches a data
# file from the address it was given: the address is that of a data server scripts/run started itself on a
# free port of 127.0.0.1 (never the default port, nor any server that was there before), the frog's extra
# arguments and its exit status pass through, the user's settings stay untouched, nothing is printed, and
# the server is gone when the frog has ended. A server that does not start is reported in one line and no
# frog starts.
#
# Usage: run_script_test.sh SOURCE_DIR DATA_SERVER_PROGRAM
set -euo pipefail
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR DATA_SERVER_PROGRAM}" && pwd)
real_server=$(realpath "${2:?usage: $0 SOURCE_DIR DATA_SERVER_PROGRAM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"

failures=0
passed=0
fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }

# A build folder whose frog is the stand-in; its data server is the real one or a stand-in.
make_build() {
    local build=$1 server=$2
    mkdir -p "$build/app" "$build/dataserver"
    cat >"$build/app/plimbo" <<'FROG'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$RUN_TEST_OUT/frog-args"
url=""
while [ $# -gt 0 ]; do [ "$1" = --data-server ] && url=$2; shift; done
hostport=${url#http://}; hostport=${hostport%%/*}; path=/${url#http://*/}
if [ -n "${FROG_FETCH:-}" ] && exec 5<>"/dev/tcp/${hostport%:*}/${hostport#*:}"; then
    printf 'GET %splimbo_eng.txt HTTP/1.0\r\nHost: %s\r\n\r\n' "$path" "$hostport" >&5
    head -n 1 <&5 >"$RUN_TEST_OUT/frog-fetch" || true
    exec 5<&-
fi
if [ -n "${FROG_WAIT:-}" ]; then echo $$ >"$RUN_TEST_OUT/frog-pid"; exec sleep 300; fi
exit "${FROG_EXIT:-0}"
FROG
    chmod 755 "$build/app/plimbo"
    if [ "$server" = real ]; then
        ln -s "$real_server" "$build/dataserver/plimbo-dataserver"
    else
        printf '#!/usr/bin/env bash\n%s\n' "$server" >"$build/dataserver/plimbo-dataserver"
        chmod 755 "$build/dataserver/plimbo-dataserver"
    fi
}

gone() {  # waits until nothing accepts connections on 127.0.0.1:$1 (30 s at most)
    local deadline=$((SECONDS + 30))
    while (exec 6<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# --- the real data server (the sample, so that nothing leaves this machine)
case="own server on a free port"
export RUN_TEST_OUT="$work/out1"
mkdir -p "$RUN_TEST_OUT"
make_build "$work/build1" real
status=0
output=$(PLIMBO_BUILD_DIR="$work/build1" PLIMBO_RUN_SERVER_ARGS="--source sample" FROG_EXIT=3 FROG_FETCH=1 \
    "$source_dir/scripts/run" -geometry +5+5 2>&1) || status=$?
url=$(sed -n '/^--data-server$/{n;p}' "$RUN_TEST_OUT/frog-args" 2>/dev/null || true)
port=${url#http://127.0.0.1:}; port=${port%%/*}
if [ "$status" -ne 3 ]; then fail "exit status $status, not the frog's 3 (output: $output)"
elif [ -n "$output" ]; then fail "printed: $output"
elif ! [[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+/ ]] || [ "$port" = 8417 ]; then fail "frog was given \"$url\""
elif [ "$(tail -n 2 "$RUN_TEST_OUT/frog-args" | tr '\n' ' ')" != "-geometry +5+5 " ]; then
    fail "the frog's own arguments: $(cat "$RUN_TEST_OUT/frog-args")"
elif ! grep -q "HTTP/1.[01] 200" "$RUN_TEST_OUT/frog-fetch" 2>/dev/null; then
    fail "the server at $url answered: $(cat "$RUN_TEST_OUT/frog-fetch" 2>/dev/null)"
elif ! grep -qF "$url" "$work/build1/plimbo-dataserver.log"; then
    fail "the server's log does not name $url: $(cat "$work/build1/plimbo-dataserver.log")"
elif [ ! -d "$work/build1/run-state" ]; then fail "no state folder below the build folder"
elif [ -e "$XDG_CONFIG_HOME/Norvant" ]; then fail "wrote the settings: $(ls -R "$XDG_CONFIG_HOME")"
elif ! gone "$port"; then fail "the server on port $port still runs after the frog ended"
else passed=$((passed + 1)); fi

# --- a server that gives only its port; it is stopped when the frog ends
case="server giving its port"
export RUN_TEST_OUT="$work/out2"
mkdir -p "$RUN_TEST_OUT"
make_build "$work/build2" 'echo $$ >"$RUN_TEST_OUT/server-pid"; echo 45999; exec sleep 300'
status=0
output=$(PLIMBO_BUILD_DIR="$work/build2" "$source_dir/scripts/run" 2>&1) || status=$?
pid=$(cat "$RUN_TEST_OUT/server-pid" 2>/dev/null || true)
if [ "$status" -ne 0 ] || [ -n "$output" ]; then fail "exit status $status, output: $output"
elif ! grep -qx "http://127.0.0.1:45999/plimbo/" "$RUN_TEST_OUT/frog-args"; then
    fail "frog was given: $(cat "$RUN_TEST_OUT/frog-args")"
elif [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null; then fail "the server ($pid) still runs"
else passed=$((passed + 1)); fi

# --- scripts/run told to end (SIGTERM, as a session's end sends it): the frog and the server end with it
case="SIGTERM to scripts/run"
export RUN_TEST_OUT="$work/out4"
mkdir -p "$RUN_TEST_OUT"
make_build "$work/build4" real
PLIMBO_BUILD_DIR="$work/build4" PLIMBO_RUN_SERVER_ARGS="--source sample" FROG_WAIT=1 \
    "$source_dir/scripts/run" >"$work/out4.txt" 2>&1 &
run_pid=$!
deadline=$((SECONDS + 60))
while [ ! -s "$RUN_TEST_OUT/frog-pid" ] && [ $SECONDS -lt $deadline ] && kill -0 "$run_pid" 2>/dev/null; do sleep 0.1; done
frog_pid=$(cat "$RUN_TEST_OUT/frog-pid" 2>/dev/null || true)
url=$(sed -n '/^--data-server$/{n;p}' "$RUN_TEST_OUT/frog-args" 2>/dev/null || true)
port=${url#http://127.0.0.1:}; port=${port%%/*}
kill -TERM "$run_pid"
status=0
wait "$run_pid" || status=$?
if [ -z "$frog_pid" ]; then fail "the frog did not start: $(cat "$work/out4.txt")"
elif kill -0 "$frog_pid" 2>/dev/null; then fail "the frog still runs"; kill "$frog_pid"
elif [ "$status" -eq 0 ]; then fail "exit status 0 after SIGTERM"
elif ! gone "$port"; then fail "the server on port $port still runs"
else passed=$((passed + 1)); fi

# --- a server that does not start: one line, no frog
for server in 'echo "cannot listen" >&2; exit 1' 'echo "not an address"; exec sleep 300'; do
    case="server that does not start ($server)"
    export RUN_TEST_OUT="$work/out3"
    rm -rf "$RUN_TEST_OUT" "$work/build3"
    mkdir -p "$RUN_TEST_OUT"
    make_build "$work/build3" "$server"
    status=0
    output=$(PLIMBO_BUILD_DIR="$work/build3" "$source_dir/scripts/run" 2>&1) || status=$?
    if [ "$status" -eq 0 ]; then fail "exit status 0"
    elif [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] || [[ "$output" != "scripts/run: "* ]]; then
        fail "not one line: $output"
    elif [ -e "$RUN_TEST_OUT/frog-args" ]; then fail "the frog was started"
    else passed=$((passed + 1)); fi
done

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
