#!/usr/bin/env bash
# The packages of a build (make deb) in fresh Debian 12 roots: debootstrap's minimal base, made
# once and copied, entered with chroot.
#  - The build root: the source package built by an unprivileged user with nothing but its
#    build-dependencies (apt-get build-dep): first with the nocheck profile, the tests' own
#    dependencies absent, then with them and the headless suite run, in another folder with
#    another umask. The two binary packages must be identical, and identical to the build's own
#    when both were built from the same versions of the same packages. Then a window test there,
#    the program under Xvfb and openbox: the first window manager start of a fresh machine.
#  - The install root: the build's package installed with apt, where it must work with nothing
#    from the build machine (every library resolves, --version, a headless run with a key script
#    writes the very captures it writes here, the manual page), then removed and purged with the
#    dependencies it brought: not a file may be left behind or changed (as piuparts checks).
# Needs root and the network to a Debian mirror (DEBIAN_MIRROR, default deb.debian.org).
#   fresh_root.sh whirlbeak_<version>_<arch>.changes [JOBS]
set -euo pipefail
changes=$(realpath "$1")
jobs=${2:-$(nproc)}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) -eq 0 ]] || exec sudo --preserve-env=DEBIAN_MIRROR "$0" "$@"
dir=$(dirname "$changes")
version=$(sed -n 's/^Version: //p' "$changes")
upstream=${version%-*}
arch=$(sed -n 's/^Architecture: source //p' "$changes")
deb=$dir/whirlbeak_${version}_$arch.deb
dbgsym=whirlbeak-dbgsym_${version}_$arch.deb
buildinfo=${changes%.changes}.buildinfo
epoch=$(sed -n 's/^ SOURCE_DATE_EPOCH="\([0-9]*\)"$/\1/p' "$buildinfo")

tmp=$(mktemp -d /tmp/whirlbeak-root.XXXXXX)
base=$tmp/base build=$tmp/build
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
t0=$(date +%s)
step() { echo "== $(( $(date +%s) - t0 )) s: $*"; }
fail() { echo "FAIL: $*"; exit 1; }

step "debootstrap --variant=minbase bookworm ($mirror)"
# A second try if the first meets a network fault.
for try in 1 2; do
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$tmp/debootstrap.log" 2>&1 && break
  tail -20 "$tmp/debootstrap.log"
  (( try == 2 )) && fail "debootstrap"
  rm -rf "$base"
  step "debootstrap failed; once more"
done
cp -a "$base" "$build"

# Both roots keep the packages apt fetches in one folder: the install root finds there the
# libraries the build root fetched.
mkdir -p "$tmp/archives/partial"
enter() {
  mount -t proc proc "$1/proc" && mounts+=("$1/proc")
  mkdir -p "$1/dev/shm" && mount -t tmpfs -o mode=1777 tmpfs "$1/dev/shm" && mounts+=("$1/dev/shm")
  mount --bind "$tmp/archives" "$1/var/cache/apt/archives" && mounts+=("$1/var/cache/apt/archives")
}
path=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games
in_root() { local root=$1; shift; chroot "$root" /usr/bin/env -i PATH=$path HOME=/root LC_ALL=C.UTF-8 "$@"; }
as_builder() {
  local root=$1; shift
  chroot --userspec=builder:builder "$root" /usr/bin/env -i PATH=$path HOME=/home/builder \
    LC_ALL=C.UTF-8 "$@"
}
# apt_get ROOT LOG ARGS...: apt-get in ROOT, quiet; its output goes to LOG and is shown if it fails.
apt_get() {
  local root=$1 log=$2; shift 2
  in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 -o Dpkg::Use-Pty=0 \
    -y -qq --no-install-recommends "$@" >>"$log" 2>&1 || { tail -20 "$log"; fail "apt-get $*"; }
}

# --- the build root ----------------------------------------------------------------------
enter "$build"
in_root "$build" useradd --create-home builder
mkdir "$build/home/builder/src"
for f in "whirlbeak_$version.dsc" "whirlbeak_$upstream.orig.tar.xz" "whirlbeak_$version.debian.tar.xz"; do
  cp "$dir/$f" "$build/home/builder/src/"
done
in_root "$build" chown -R builder:builder /home/builder/src
dsc=/home/builder/src/whirlbeak_$version.dsc

# build_in FOLDER UMASK DEB_BUILD_OPTIONS DEB_BUILD_PROFILES: the source package unpacked in
# ~builder/FOLDER and built there, binary packages only, with the build's SOURCE_DATE_EPOCH.
build_in() {
  as_builder "$build" sh -c 'umask "$2" && cd && mkdir "$3" && dpkg-source -x "$1" "$3/whirlbeak" >/dev/null &&
      cd "$3/whirlbeak" && SOURCE_DATE_EPOCH=$4 DEB_BUILD_OPTIONS="$5" DEB_BUILD_PROFILES="$6" \
      dpkg-buildpackage --no-sign --build=binary' \
    sh "$dsc" "$2" "$1" "$epoch" "$3 parallel=$jobs" "$4" >"$tmp/build-$1.log" 2>&1 ||
    { tail -40 "$tmp/build-$1.log"; fail "the build in ~builder/$1"; }
}
step "build root: apt-get build-dep --build-profiles=nocheck"
apt_get "$build" "$tmp/apt-build.log" update
apt_get "$build" "$tmp/apt-build.log" build-dep --build-profiles=nocheck "$dsc"
step "build root: dpkg-buildpackage as builder, umask 022, nocheck"
build_in nocheck 022 nocheck nocheck
step "build root: apt-get build-dep (the tests' dependencies)"
apt_get "$build" "$tmp/apt-build.log" build-dep "$dsc"
step "build root: dpkg-buildpackage as builder, umask 077, the headless suite run"
build_in check 077 "" ""
grep -E '^[0-9]+% tests passed' "$tmp/build-check.log" || fail "the build with the tests ran none"
for f in "whirlbeak_${version}_$arch.deb" "$dbgsym"; do
  a=$(sha256sum <"$build/home/builder/nocheck/$f" | cut -d' ' -f1)
  b=$(sha256sum <"$build/home/builder/check/$f" | cut -d' ' -f1)
  [[ $a == "$b" ]] || fail "$f differs between the builds with and without the tests: $a, $b"
  echo "$a  $f (with and without the tests)"
  [[ $f == "$dbgsym" ]] || root_deb=$a
done
# The build's own packages: the same bytes where the same versions of the same packages built it.
ours=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/p' "$buildinfo" | sed '1d;$d')
theirs=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/p' \
           "$build/home/builder/check/whirlbeak_${version}_$arch.buildinfo" | sed '1d;$d')
here=$(sha256sum <"$deb" | cut -d' ' -f1)
others=$(diff <(echo "$ours") <(echo "$theirs") | grep -c '^>' || true)
if [[ $here == "$root_deb" ]]; then
  echo "$here  $(basename "$deb") (this machine's build: the same; $others of the root's" \
       "build-dependencies are of other versions here)"
elif [[ $ours == "$theirs" ]]; then
  fail "$(basename "$deb") differs from the build root's ($here), built from the same packages"
else
  echo "$here  $(basename "$deb") (this machine's build differs; $others of the root's" \
       "build-dependencies are of other versions here)"
fi

step "build root: a window test under Xvfb and openbox (apt-get install xvfb openbox ...)"
apt_get "$build" "$tmp/apt-build.log" install xvfb openbox wmctrl x11-utils xdotool imagemagick
out=$(as_builder "$build" sh -c 'cd ~/check/whirlbeak/obj-* &&
        ctest --output-on-failure --tests-regex "^window_e2e_fullscreen\$"' 2>&1) ||
  { echo "$out"; fail "the window test in the build root"; }
grep -E 'window_e2e_fullscreen .*Passed' <<<"$out" || { echo "$out"; fail "the window test did not pass"; }

# --- the install root --------------------------------------------------------------------
run=$base
enter "$run"
cp "$deb" "$run/tmp/"
step "install root: apt-get install man-db (for the checks)"
apt_get "$run" "$tmp/apt-run.log" update
apt_get "$run" "$tmp/apt-run.log" install man-db
# Every file of the root, but those that apt, dpkg and the caches change as they work (as
# piuparts leaves them out): type, mode, owner and content (or a link's target).
snapshot() {
  python3 - "$run" <<'PY'
import hashlib, os, stat, sys
root = sys.argv[1]
skip = ('/proc', '/sys', '/dev', '/run', '/tmp', '/var/tmp', '/var/cache/apt', '/var/cache/debconf',
        '/var/cache/man', '/var/cache/ldconfig', '/var/lib/apt', '/var/lib/dpkg', '/var/log',
        '/etc/ld.so.cache')
for top, dirs, files in os.walk(root):
    rel = top[len(root):] or '/'
    dirs[:] = sorted(d for d in dirs if os.path.join(rel, d) not in skip)
    for name in sorted(dirs + files):
        path = os.path.join(rel, name)
        if path in skip:
            continue
        st = os.lstat(root + path)
        if stat.S_ISLNK(st.st_mode):
            what = '-> ' + os.readlink(root + path)
        elif stat.S_ISREG(st.st_mode):
            what = hashlib.sha256(open(root + path, 'rb').read()).hexdigest()
        else:
            what = ''
        print(f'{path} {st.st_mode:o} {st.st_uid}:{st.st_gid} {what}')
PY
}
snapshot >"$tmp/before.txt"

step "install root: apt-get install ./$(basename "$deb")"
apt_get "$run" "$tmp/apt-run.log" install "/tmp/$(basename "$deb")"
echo "$(in_root "$run" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -c '^ii') packages installed"

step "install root: checks"
missing=$(in_root "$run" ldd /usr/games/whirlbeak | grep 'not found' || true)
[[ -z $missing ]] || fail "libraries missing in the fresh root: $missing"
got=$(in_root "$run" whirlbeak --version)
[[ $got == "whirlbeak $upstream" ]] || fail "--version says '$got', the package $version"
echo "whirlbeak --version: $got"
page=$(in_root "$run" man -w whirlbeak) || fail "man -w whirlbeak finds nothing"
[[ $page == /usr/share/man/man6/whirlbeak.6.gz ]] || fail "man -w whirlbeak: $page"
echo "man -w whirlbeak: $page"
in_root "$run" sh -c 'man whirlbeak | grep -q "KEY SCRIPTS"' || fail "man whirlbeak does not render"

# The same headless run in the root and on this machine, with the package's own binary.
keys='ENTER wait:400 shot:title.png UP UP RIGHT ENTER wait:1500 ESC'
play=(whirlbeak --video=headless "--keys=$keys" --screenshot=end.png --wav=run.wav --trace=run.trace)
mkdir "$run/tmp/run" "$tmp/here"
in_root "$run" sh -c 'cd /tmp/run && "$@" 2>stderr' sh "${play[@]}" ||
  fail "the headless run in the root exits $? ($(cat "$run/tmp/run/stderr"))"
[[ ! -s $run/tmp/run/stderr ]] || fail "the headless run warns: $(cat "$run/tmp/run/stderr")"
dpkg-deb -x "$deb" "$tmp/pkg"
(cd "$tmp/here" && "$tmp/pkg/usr/games/${play[0]}" "${play[@]:1}")
for f in title.png end.png run.wav run.trace; do
  cmp -s "$run/tmp/run/$f" "$tmp/here/$f" || fail "$f differs between the fresh root and here"
done
echo "headless run: $(wc -l <"$run/tmp/run/run.trace") trace lines, ends '$(tail -1 "$run/tmp/run/run.trace")'; captures identical to this machine's"
rm -rf "$run/tmp/run" "$run/tmp/$(basename "$deb")"

step "install root: apt-get remove whirlbeak, purge, autoremove --purge"
in_root "$run" dpkg-query -L whirlbeak >"$tmp/owned.txt"
apt_get "$run" "$tmp/apt-run.log" remove whirlbeak
while read -r f; do
  [[ -f $run$f || -L $run$f ]] && fail "apt-get remove left $f"
done <"$tmp/owned.txt"
# Gone from apt's lists once removed: dpkg purges it.
in_root "$run" dpkg --purge whirlbeak >>"$tmp/apt-run.log" 2>&1 || fail "dpkg --purge whirlbeak"
apt_get "$run" "$tmp/apt-run.log" autoremove --purge
in_root "$run" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -v '^ii' &&
  fail "packages left half removed"
snapshot >"$tmp/after.txt"
if ! diff "$tmp/before.txt" "$tmp/after.txt" >"$tmp/leftovers.txt"; then
  sed 's/^</  gone:/; s/^>/  left:/' "$tmp/leftovers.txt" | grep -E 'gone:|left:'
  fail "the root is not as it was before the install"
fi
echo "leftovers: none ($(wc -l <"$tmp/after.txt") files and folders as they were before the install)"
step "fresh root checks passed"
