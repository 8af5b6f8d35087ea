#!/usr/bin/env bash
# Installs a built package into a fresh Debian 12 root (debootstrap's minimal base in a
# temporary folder, then `apt-get install ./whirlbeak_*.deb` inside it with chroot) and checks
# that it works there with nothing from the build machine: every library resolves, --version
# reports the package's version, a headless run with a key script writes the very captures it
# writes on the build machine (title font included, with no warning), and `man -w` finds the page.
# Needs root and the network to a Debian mirror (DEBIAN_MIRROR, default deb.debian.org).
#   fresh_root.sh whirlbeak_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) -eq 0 ]] || exec sudo --preserve-env=DEBIAN_MIRROR "$0" "$@"
tmp=$(mktemp -d /tmp/whirlbeak-root.XXXXXX)
root=$tmp/root
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf "$tmp"
}
trap cleanup EXIT
t0=$(date +%s)
step() { echo "== $(( $(date +%s) - t0 )) s: $*"; }
fail() { echo "FAIL: $*"; exit 1; }

step "debootstrap --variant=minbase bookworm ($mirror)"
# A second try if the first meets a network fault.
for try in 1 2; do
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1 && break
  tail -20 "$tmp/debootstrap.log"
  (( try == 2 )) && fail "debootstrap"
  rm -rf "$root"
  step "debootstrap failed; once more"
done
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
              HOME=/root LC_ALL=C.UTF-8 "$@"; }

step "apt-get install ./$(basename "$deb") man-db"
in_root sh -c 'apt-get -o Acquire::Retries=3 update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get -o Acquire::Retries=3 install -y -qq --no-install-recommends "/tmp/$1" man-db' sh "$(basename "$deb")" >"$tmp/apt.log" 2>&1 ||
  { tail -20 "$tmp/apt.log"; fail "apt-get install"; }

step "checks"
missing=$(in_root ldd /usr/games/whirlbeak | grep 'not found' || true)
[[ -z $missing ]] || fail "libraries missing in the fresh root: $missing"
version=$(dpkg-deb -f "$deb" Version)
got=$(in_root whirlbeak --version)
[[ $got == "whirlbeak $version" ]] || fail "--version says '$got', the package $version"
echo "whirlbeak --version: $got"
page=$(in_root man -w whirlbeak) || fail "man -w whirlbeak finds nothing"
[[ $page == /usr/share/man/man6/whirlbeak.6.gz ]] || fail "man -w whirlbeak: $page"
echo "man -w whirlbeak: $page"
in_root sh -c 'man whirlbeak | grep -q "KEY SCRIPTS"' || fail "man whirlbeak does not render"

# The same headless run in the root and on this machine, with the package's own binary.
keys='ENTER wait:400 shot:title.png UP UP RIGHT ENTER wait:1500 ESC'
run=(whirlbeak --video=headless "--keys=$keys" --screenshot=end.png --wav=run.wav --trace=run.trace)
mkdir "$root/tmp/run" "$tmp/here"
in_root sh -c 'cd /tmp/run && "$@" 2>stderr' sh "${run[@]}" ||
  fail "the headless run in the root exits $? ($(cat "$root/tmp/run/stderr"))"
[[ ! -s $root/tmp/run/stderr ]] || fail "the headless run warns: $(cat "$root/tmp/run/stderr")"
dpkg-deb -x "$deb" "$tmp/pkg"
(cd "$tmp/here" && "$tmp/pkg/usr/games/${run[0]}" "${run[@]:1}")
for f in title.png end.png run.wav run.trace; do
  cmp -s "$root/tmp/run/$f" "$tmp/here/$f" || fail "$f differs between the fresh root and here"
done
echo "headless run: $(wc -l <"$root/tmp/run/run.trace") trace lines, ends '$(tail -1 "$root/tmp/run/run.trace")'; captures identical to this machine's"
step "fresh root checks passed"
