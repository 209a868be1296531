#!/bin/sh
# The package's maintainer scripts call the systemd helpers as debhelper's dh_installsystemd does: each
# script is run as dpkg runs it, with stand-ins for deb-systemd-helper, deb-systemd-invoke and systemctl
# on PATH that only record their arguments, and the record is compared with the expected calls. Both
# cases of the machine are tried, with systemd running (/run/systemd/system) and without: the machine's own
# case, and the other one inside a private mount namespace (unshare) when this machine allows it.
# A purge runs with DPKG_ROOT in a folder of the test, so the state folder it removes is the test's own.
#
# Usage: maintainer_scripts_test.sh PACKAGING_DEBIAN_DIR
set -eu

scripts=$(cd "${1:?usage: $0 PACKAGING_DEBIAN_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    cat >"$work/bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"\$CALLS"
# was-enabled answers as the test says (0: enabled before, or a first installation).
if [ "\$1 \${2:-}" = "--quiet was-enabled" ]; then exit "\${WAS_ENABLED:-0}"; fi
exit 0
STUB
    chmod 755 "$work/bin/$tool"
done

failures=0
passed=0
S=plimbo-dataserver.socket
D="$S plimbo-dataserver.service"

# check NAME RUNNING(yes|no) WAS_ENABLED SCRIPT ARGS... -- EXPECTED CALLS, one per line, "|" between them
check() {
    name=$1 running=$2 was=$3 script=$4
    shift 4
    args=
    while [ "$1" != -- ]; do args="$args $1"; shift; done
    shift
    expected=$(printf '%s' "$*" | tr '|' '\n' | sed -e 's/^ *//' -e 's/ *$//' -e '/^$/d')
    calls="$work/calls"
    : >"$calls"
    root="$work/root"
    rm -rf "$root"
    mkdir -p "$root/var/lib/private/plimbo-dataserver" && : >"$root/var/lib/private/plimbo-dataserver/plimbo_eng.txt"
    ln -s private/plimbo-dataserver "$root/var/lib/plimbo-dataserver"
    dpkg_root=
    [ "$script $(echo $args | cut -d' ' -f1)" = "postrm purge" ] && dpkg_root=$root
    run="env PATH=$work/bin:/usr/bin:/bin CALLS=$calls WAS_ENABLED=$was DPKG_ROOT=$dpkg_root sh -e $scripts/$script$args"
    if [ "$running" = "$here" ]; then
        status=0; $run || status=$?
    elif [ "$running" = yes ]; then
        status=0; unshare -rm sh -c "mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && exec $run" || status=$?
    else
        status=0; unshare -rm sh -c "mount -t tmpfs tmpfs /run && exec $run" || status=$?
    fi
    got=$(cat "$calls")
    if [ "$status" -ne 0 ]; then
        echo "FAIL $name: $script$args ended with $status"; failures=$((failures + 1)); return
    fi
    if [ "$got" != "$expected" ]; then
        printf 'FAIL %s (systemd running: %s): %s%s\n--- expected\n%s\n--- called\n%s\n' \
            "$name" "$running" "$script" "$args" "$expected" "$got"
        failures=$((failures + 1)); return
    fi
    if [ -n "$dpkg_root" ] && { [ -e "$root/var/lib/private/plimbo-dataserver" ] || [ -L "$root/var/lib/plimbo-dataserver" ]; }; then
        echo "FAIL $name: the purge left the state folder"; failures=$((failures + 1)); return
    fi
    if [ "$script $args" = "postrm  remove" ] && [ ! -e "$root/var/lib/private/plimbo-dataserver/plimbo_eng.txt" ]; then
        echo "FAIL $name: a removal took the state folder"; failures=$((failures + 1)); return
    fi
    passed=$((passed + 1))
}

if [ -d /run/systemd/system ]; then here=yes; else here=no; fi
modes=$here
if unshare -rm sh -c 'mount -t tmpfs tmpfs /run' 2>/dev/null; then
    modes="yes no"
else
    echo "note: no private mount namespace here (unshare -rm); only the case systemd running=$here is tried"
fi

for running in $modes; do
    if [ "$running" = yes ]; then
        start="systemctl --system daemon-reload | deb-systemd-invoke start $S"
        restart="systemctl --system daemon-reload | deb-systemd-invoke restart $D"
        stop="deb-systemd-invoke stop $D"
        reload="systemctl --system daemon-reload"
    else
        start= restart= stop= reload=
    fi
    check "install enables and starts the socket" $running 0 postinst configure -- \
        "deb-systemd-helper unmask $S | deb-systemd-helper --quiet was-enabled $S | deb-systemd-helper enable $S | $start"
    check "upgrade keeps it enabled and restarts" $running 0 postinst configure 0.9 -- \
        "deb-systemd-helper unmask $S | deb-systemd-helper --quiet was-enabled $S | deb-systemd-helper enable $S | $restart"
    check "upgrade keeps the administrator's disable" $running 1 postinst configure 0.9 -- \
        "deb-systemd-helper unmask $S | deb-systemd-helper --quiet was-enabled $S | deb-systemd-helper update-state $S | $restart"
    check "failed removal undone" $running 0 postinst abort-remove -- \
        "deb-systemd-helper unmask $S | deb-systemd-helper --quiet was-enabled $S | deb-systemd-helper enable $S | $start"
    check "removal stops socket and server" $running 0 prerm remove -- "$stop"
    check "upgrade does not stop" $running 0 prerm upgrade 1.1 -- ""
    check "removal masks (disables) the socket" $running 0 postrm remove -- "$reload | deb-systemd-helper mask $S"
    check "purge forgets the socket and the state" $running 0 postrm purge -- \
        "deb-systemd-helper purge $S | deb-systemd-helper unmask $S"
    check "upgrade leaves everything" $running 0 postrm upgrade 1.1 -- ""
done

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
