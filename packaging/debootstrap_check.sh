#!/bin/sh
# Installs the Plimbo package into a fresh Debian 12 root and tries it there: debootstrap makes the root
# from the Debian mirror this machine's apt uses, apt installs the .deb inside it (chroot, without
# recommended packages, so the package's own dependencies must suffice), the programs answer --version
# and an unknown option, systemd-analyze verify reads the data server's units as systemd would, the
# maintainer scripts have enabled the data server's socket, and the package is removed (the socket is then
# disabled: masked, as debhelper does) and purged again (the enabled state and the server's state folder
# go too), leaving nothing behind. Needs root and the network.
#
# Usage: packaging/debootstrap_check.sh PACKAGE.deb [ROOT]
#   ROOT  the folder for the Debian root (default: a new temporary folder); a root made by an earlier run
#         is used again. Removed at the end unless KEEP_ROOT=1 or it was given.
# When this machine has Xvfb and ImageMagick's import, the frog is also started inside the root on an Xvfb
# display of this machine, which shows that the package's dependencies suffice to open its window; the
# screenshot goes to $SCREENSHOT (default /var/tmp/plimbo-debootstrap.png).
set -eu

deb=${1:?usage: $0 PACKAGE.deb [ROOT]}
[ -f "$deb" ] || { echo "$0: no such package: $deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "$0: debootstrap is missing (apt-get install debootstrap)" >&2; exit 2; }

suite=bookworm
if [ $# -ge 2 ]; then
    root=$2
    keep=1
else
    root=$(mktemp -d /var/tmp/plimbo-debootstrap.XXXXXX)
    chmod 755 "$root"  # apt's download user must reach the root's folders
    keep=${KEEP_ROOT:-0}
fi

# The first configured mirror that carries the suite (deb822 .sources files or one-line lists), not the
# security archive.
mirror() {
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '
            /^[ \t]*$/ { if (uri != "" && has) print uri; uri = ""; has = 0; next }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) has = 1 }
            END { if (uri != "" && has) print uri }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '$1 == "deb" { u = $2; s = $3; if ($2 ~ /^\[/) { u = $3; s = $4 } if (s == suite) print u }' "$f"
    done
}
url=$(mirror | grep -v -e '-security' | head -n 1)
[ -n "$url" ] || { echo "$0: no mirror for $suite in /etc/apt/sources.list(.d)" >&2; exit 2; }

xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    busy=0
    for m in tmp/.X11-unix dev/pts proc; do
        if mountpoint -q "$root/$m" 2>/dev/null; then umount "$root/$m" || busy=1; fi
    done
    # Never remove through a mount that is still there (it would reach this machine's own files).
    if [ "$keep" = 0 ] && [ "$busy" = 0 ]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT INT TERM

step() { printf '\n== %s\n' "$*"; }
# A command inside the root, with a small clean environment.
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive XDG_RUNTIME_DIR=/run/user/0 "$@"
}

if [ -x "$root/usr/bin/apt-get" ]; then
    step "Debian root $root (made earlier)"
else
    step "debootstrap $suite from $url into $root"
    debootstrap --variant=minbase "$suite" "$root" "$url" >"$root.debootstrap.log" 2>&1 ||
        { tail -n 30 "$root.debootstrap.log" >&2; exit 1; }
    rm -f "$root.debootstrap.log"
fi
mount -t proc proc "$root/proc"
mount --bind /dev/pts "$root/dev/pts" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service of a dependency starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mkdir -p -m 700 "$root/run/user/0"
cp "$deb" "$root/tmp/plimbo.deb"

step "apt-get install --no-install-recommends ./plimbo.deb"
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q --no-install-recommends /tmp/plimbo.deb |
    grep -E '^(Setting up plimbo|Unpacking plimbo|[0-9]+ upgraded)'

step "plimbo --version"
in_root plimbo --version
step "plimbo-dataserver --version"
in_root plimbo-dataserver --version
step "systemd-analyze verify the data server's units"
units="/lib/systemd/system/plimbo-dataserver.socket /lib/systemd/system/plimbo-dataserver.service"
for unit in $units; do
    [ -f "$root$unit" ] || [ -f "$root/usr$unit" ] || { echo "$0: not installed: $unit" >&2; exit 1; }
done
# systemd inside the root (after the package, so that the package's own dependencies were tried alone),
# and its systemd-analyze reading the units as the root's systemd would, with the programs they name.
if [ ! -x "$root/usr/bin/systemd-analyze" ]; then
    in_root apt-get install -y -q --no-install-recommends systemd >/dev/null
fi
in_root systemd-analyze verify --man=no $units
echo "units verified"

step "the maintainer scripts enabled the data server's socket"
wants=$root/etc/systemd/system/sockets.target.wants/plimbo-dataserver.socket
[ -L "$wants" ] || { echo "$0: the socket is not enabled (no $wants)" >&2; exit 1; }
echo "enabled: $(readlink "$wants")"
# What a first start by systemd leaves (DynamicUser= keeps the state below /var/lib/private), for the purge
# to take away.
mkdir -p "$root/var/lib/private/plimbo-dataserver"
: >"$root/var/lib/private/plimbo-dataserver/plimbo_eng.txt"
ln -sfn private/plimbo-dataserver "$root/var/lib/plimbo-dataserver"

step "plimbo --no-such-option (exit code 2 expected)"
status=0
in_root plimbo --no-such-option || status=$?
echo "exit code $status"
[ "$status" -eq 2 ]
if command -v Xvfb >/dev/null && command -v import >/dev/null; then
    step "plimbo inside the root, on an Xvfb display of this machine"
    shot=${SCREENSHOT:-/var/tmp/plimbo-debootstrap.png}
    rm -f "$root/tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/tmp/display" 2>/dev/null &
    xvfb=$!
    for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$root/tmp/display" ] && break; sleep 1; done
    display=:$(cat "$root/tmp/display")
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    # chroot and env exec, so the job's process is the frog itself.
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0 \
        DISPLAY="$display" plimbo &
    frog=$!
    sleep 6
    if kill -0 "$frog" 2>/dev/null; then
        DISPLAY=$display import -window root "$shot"
        echo "running after 6 s; screenshot: $shot"
        kill "$frog"
        wait "$frog" 2>/dev/null || true
    else
        status=0
        wait "$frog" || status=$?
        echo "$0: plimbo ended at once (exit code $status)" >&2
        exit 1
    fi
    kill "$xvfb"
    xvfb=
    umount "$root/tmp/.X11-unix"
fi

step "installed files"
files=$(in_root dpkg -L plimbo | while read -r f; do [ -d "$root$f" ] || echo "$f"; done)
echo "$files"

step "apt-get remove plimbo"
in_root apt-get remove -y -q plimbo >/dev/null
state=$(in_root dpkg-query -W -f '${db:Status-Status}' plimbo)
echo "package state: $state"
[ "$state" = config-files ]
for f in $files; do
    case $f in
        /etc/*) [ -f "$root$f" ] && echo "kept until purge: $f" ;;
        *) [ ! -e "$root$f" ] || { echo "$0: left after remove: $f" >&2; exit 1; } ;;
    esac
done
# Removed, the socket is no longer enabled: deb-systemd-helper masks it until a purge or a new installation.
mask=$root/etc/systemd/system/plimbo-dataserver.socket
[ "$(readlink "$mask" 2>/dev/null)" = /dev/null ] || { echo "$0: the socket is not masked after remove" >&2; exit 1; }
echo "socket masked (disabled) after remove"
[ -e "$root/var/lib/private/plimbo-dataserver/plimbo_eng.txt" ] ||
    { echo "$0: the removal took the server's state (only a purge may)" >&2; exit 1; }

step "apt-get purge plimbo"
in_root apt-get purge -y -q plimbo >/dev/null
state=$(in_root dpkg-query -W -f '${db:Status-Status}' plimbo 2>/dev/null || true)
case $state in
    "" | not-installed) ;;
    *) echo "$0: dpkg still has plimbo as $state" >&2; exit 1 ;;
esac
for f in $files; do
    [ ! -e "$root$f" ] || { echo "$0: left after purge: $f" >&2; exit 1; }
done
[ ! -e "$root/etc/xdg/Norvant" ] || { echo "$0: left after purge: /etc/xdg/Norvant" >&2; exit 1; }
for left in etc/systemd/system/sockets.target.wants/plimbo-dataserver.socket etc/systemd/system/plimbo-dataserver.socket \
    var/lib/private/plimbo-dataserver var/lib/plimbo-dataserver; do
    if [ -e "$root/$left" ] || [ -L "$root/$left" ]; then echo "$0: left after purge: /$left" >&2; exit 1; fi
done
echo "nothing of plimbo is left"

step "OK: installs, runs and removes cleanly on Debian 12"
