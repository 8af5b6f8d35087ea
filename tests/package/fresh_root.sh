#!/usr/bin/env bash
# The README's commands and the packages of a build (make deb) in fresh Debian 12 roots:
# debootstrap's minimal base, made once and copied, entered with chroot.
#  - The newcomer's root: the base with git, make and sudo alone, and an ordinary user with sudo
#    for apt who clones the repository (this checkout's tracked files as they are) at a path of
#    more than 150 characters and does what the README says, in a newcomer's order: plain make,
#    which must stop and print the one command that installs what is missing (run as printed),
#    make again, make run with a headless key script (its captures the very ones the package
#    writes), make deb (the same: the printed command, then the build with its tests) and
#    make web. Then the arm64 cross build of the source package make deb made there
#    (dpkg-buildpackage --host-arch arm64 -Pcross,nocheck), to a package whose icons are the
#    native one's.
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
#  - The test root: autopkgtest runs the package's own tests (debian/tests) against its .deb.
# Each step's time is printed as it starts and all of them at the end. The mirror is the one
# this machine's apt takes Debian 12 from (its sources, one-line or deb822), DEBIAN_MIRROR if
# set; apt's HTTP proxy, if any, is used too. The packages this machine's apt keeps
# (/var/cache/apt/archives) are lent to the roots' apt, which checks them as any download.
# Needs root (sudo is used when not) and that mirror.
#   fresh_root.sh whirlbeak_<version>_<arch>.changes [JOBS]
set -euo pipefail
changes=$(realpath "$1")
jobs=${2:-$(nproc)}
[[ $(id -u) -eq 0 ]] || exec sudo --preserve-env=DEBIAN_MIRROR "$0" "$@"
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
# The site apt fetches bookworm's packages from, as apt itself reads its sources.
apt_mirror() {
  apt-get indextargets --no-release-info --format '$(SITE) $(RELEASE) $(TARGET_OF)' \
    'Identifier: Packages' 2>/dev/null | awk '$2 == "bookworm" && $3 == "deb" {print $1; exit}'
}
mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
[[ -n $mirror ]] || fail "this machine's apt has no source of Debian 12 (bookworm): set DEBIAN_MIRROR"
proxy=
eval "$(apt-config shell proxy Acquire::http::Proxy)"
if [[ -n $proxy ]]; then export http_proxy=$proxy; fi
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
steps=() step_t=
step() {
  local now
  now=$(date +%s)
  [[ -z $step_t ]] || steps[-1]="$(printf '%5d s' $((now - step_t)))  ${steps[-1]}"
  step_t=$now
  steps+=("$*")
  echo "== $((now - t0)) s: $*"
}

step "debootstrap --variant=minbase bookworm ($mirror)"
# A second try if the first meets a network fault.
for try in 1 2; do
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$tmp/debootstrap.log" 2>&1 && break
  tail -20 "$tmp/debootstrap.log"
  (( try == 2 )) && fail "debootstrap"
  rm -rf "$base"
  step "debootstrap failed; once more"
done
# The roots resolve this machine's name (sudo asks), and use apt's proxy.
cp /etc/hosts "$base/etc/hosts"
[[ -z $proxy ]] || echo "Acquire::http::Proxy \"$proxy\";" >"$base/etc/apt/apt.conf.d/01proxy"
new=$tmp/new test=$tmp/test
cp -a "$base" "$build"
cp -a "$base" "$new"
cp -a "$base" "$test"

# The roots keep the packages apt fetches in one folder, which starts with hard links to those
# this machine's apt keeps: a root finds there the packages this machine or another root
# fetched (apt checks each against its lists' hashes before it takes it).
mkdir -p "$tmp/archives/partial"
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' -exec cp -l -t "$tmp/archives" {} + 2>/dev/null || true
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

# What the package's binary writes on this machine for the key script that the newcomer's build
# and the install root run too.
keys='ENTER wait:400 shot:title.png UP UP RIGHT ENTER wait:1500 ESC'
play=(--video=headless "--keys=$keys" --screenshot=end.png --wav=run.wav --trace=run.trace)
captures=(title.png end.png run.wav run.trace)
dpkg-deb -x "$deb" "$tmp/pkg"
mkdir "$tmp/here"
(cd "$tmp/here" && "$tmp/pkg/usr/games/whirlbeak" "${play[@]}")

# --- the newcomer's root -------------------------------------------------------------------
enter "$new"
step "newcomer's root: apt-get install git make sudo"
apt_get "$new" "$tmp/apt-new.log" update
apt_get "$new" "$tmp/apt-new.log" install git make sudo
in_root "$new" useradd --create-home --shell /bin/bash newcomer
echo 'newcomer ALL=(ALL:ALL) NOPASSWD: ALL' >"$new/etc/sudoers.d/newcomer"
chmod 0440 "$new/etc/sudoers.d/newcomer"
# The clone: of a commit of the work tree's tracked files (git stash create makes it without
# touching the work tree or any branch), at a path of 197 characters.
commit=$(git -C "$src" stash create)
commit=${commit:-$(git -C "$src" rev-parse HEAD)}
git init --quiet --bare "$new/home/newcomer/whirlbeak.git"
git -C "$src" push --quiet "$new/home/newcomer/whirlbeak.git" "$commit:refs/heads/main"
git -C "$new/home/newcomer/whirlbeak.git" symbolic-ref HEAD refs/heads/main
in_root "$new" chown -R newcomer:newcomer /home/newcomer/whirlbeak.git
clone=/home/newcomer/projects/$(printf 'a-folder-whose-name-is-forty-characters%d/' 1 2 3 4)whirlbeak
# as_newcomer ARGS...: in the clone (once made) as the newcomer, with an ordinary user's PATH.
as_newcomer() {
  chroot --userspec=newcomer:newcomer "$new" /usr/bin/env -i \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/home/newcomer \
    USER=newcomer LOGNAME=newcomer LC_ALL=C.UTF-8 \
    sh -c 'cd "$0" 2>/dev/null || cd; exec "$@"' "$clone" "$@"
}
as_newcomer git clone --quiet /home/newcomer/whirlbeak.git "$clone" || fail "git clone"
(( ${#clone} > 150 )) || fail "the clone's path is ${#clone} characters"
# stopped_for LOG TARGET: TARGET failed in LOG, saying what was missing and the one command
# that installs it; that command is run as it is printed (apt-get's question answered yes).
stopped_for() {
  local log=$1 line n
  grep -q '^Missing packages: ' "$log" || { tail -20 "$log"; fail "make $2 did not say what is missing"; }
  n=$(grep -c '^  sudo apt-get install --no-install-recommends ' "$log" || true)
  ((n == 1)) || { cat "$log"; fail "make $2 printed $n install commands, want one"; }
  line=$(grep '^  sudo apt-get install --no-install-recommends ' "$log")
  echo "make $2 stopped: $(($(grep '^Missing packages: ' "$log" | wc -w) - 2)) packages missing; running the command it printed"
  as_newcomer sh -c "${line/sudo apt-get install/sudo DEBIAN_FRONTEND=noninteractive apt-get -y -q install}" \
    >>"$tmp/apt-new.log" 2>&1 || { tail -20 "$tmp/apt-new.log"; fail "the command make $2 printed: $line"; }
}
# newcomer NAME ARGS...: the newcomer runs ARGS, its output in new-NAME.log; fails with its end.
newcomer() {
  local name=$1
  shift
  as_newcomer "$@" >"$tmp/new-$name.log" 2>&1 || { tail -40 "$tmp/new-$name.log"; fail "$*"; }
}
step "newcomer: make (must stop: nothing of the build installed)"
if as_newcomer make JOBS="$jobs" >"$tmp/new-make0.log" 2>&1; then fail "plain make built with no compiler installed"; fi
stopped_for "$tmp/new-make0.log" ""
step "newcomer: make"
newcomer make make JOBS="$jobs"
step "newcomer: make run ARGS='--video=headless --keys=...' (installs nothing more)"
newcomer run make run JOBS="$jobs" "ARGS=--video=headless '--keys=$keys' --screenshot=end.png --wav=run.wav --trace=run.trace"
grep -q 'Installing missing packages' "$tmp/new-run.log" && fail "make run installed more than make asked for"
for f in "${captures[@]}"; do
  cmp -s "$new$clone/$f" "$tmp/here/$f" || fail "make run's $f differs from the package's"
done
echo "make run: the captures the package's binary writes"
step "newcomer: make deb (must stop: dpkg-buildpackage and debhelper missing)"
if as_newcomer make deb JOBS="$jobs" >"$tmp/new-deb0.log" 2>&1; then fail "make deb built with debhelper missing"; fi
stopped_for "$tmp/new-deb0.log" deb
step "newcomer: make deb (the build and its tests, from a clone at a path of ${#clone} characters)"
newcomer deb make deb JOBS="$jobs"
grep -E '^[0-9]+% tests passed' "$tmp/new-deb.log" || fail "make deb ran no test"
step "newcomer: make web (must stop: emscripten missing)"
if as_newcomer make web JOBS="$jobs" >"$tmp/new-web0.log" 2>&1; then fail "make web built with emscripten missing"; fi
stopped_for "$tmp/new-web0.log" web
step "newcomer: make web"
newcomer web make web JOBS="$jobs"
for f in index.html index.js index.wasm; do
  [[ -s $new$clone/build-web/page/$f ]] || fail "make web made no build-web/page/$f"
done
echo "make web: $(ls "$new$clone/build-web/page" | wc -l) files in build-web/page/"

step "newcomer's root: apt-get install crossbuild-essential-arm64, build-dep -a arm64 -Pcross,nocheck"
new_dsc=$clone/build-deb/whirlbeak_$version.dsc
in_root "$new" dpkg --add-architecture arm64
apt_get "$new" "$tmp/apt-new.log" update
apt_get "$new" "$tmp/apt-new.log" install crossbuild-essential-arm64
apt_get "$new" "$tmp/apt-new.log" build-dep --host-architecture arm64 --build-profiles=cross,nocheck "$new_dsc"
step "newcomer: dpkg-buildpackage --host-arch arm64 -Pcross,nocheck"
newcomer cross sh -c 'cd build-deb && dpkg-source -x "$1" cross >/dev/null && cd cross &&
    DEB_BUILD_OPTIONS="nocheck parallel=$2" dpkg-buildpackage --no-sign -B --host-arch arm64 -Pcross,nocheck' \
  sh "$new_dsc" "$jobs"
cross_deb=$new$clone/build-deb/whirlbeak_${version}_arm64.deb
[[ $(dpkg-deb -f "$cross_deb" Architecture) == arm64 ]] || fail "the cross build made no arm64 package"
dpkg-deb -x "$cross_deb" "$tmp/cross"
machine=$(od -An -tu2 -j18 -N2 "$tmp/cross/usr/games/whirlbeak" | tr -d ' ')
((machine == 183)) || fail "the cross build's whirlbeak is for ELF machine $machine, not arm64 (183)"
for icon in "$tmp"/pkg/usr/share/icons/hicolor/*/apps/whirlbeak.png; do
  cmp -s "$icon" "$tmp/cross${icon#"$tmp/pkg"}" || fail "the arm64 package's ${icon#"$tmp/pkg"} differs"
done
echo "arm64 cross build: $(basename "$cross_deb"), an aarch64 whirlbeak, the icons of the native package"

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
mkdir "$run/tmp/run"
in_root "$run" sh -c 'cd /tmp/run && "$@" 2>stderr' sh whirlbeak "${play[@]}" ||
  fail "the headless run in the root exits $? ($(cat "$run/tmp/run/stderr"))"
[[ ! -s $run/tmp/run/stderr ]] || fail "the headless run warns: $(cat "$run/tmp/run/stderr")"
for f in "${captures[@]}"; do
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

# --- the test root -------------------------------------------------------------------------
enter "$test"
# Pseudo-terminals for the terminal test: a devpts of the root's own, its ptmx the one /dev has.
mkdir -p "$test/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$test/dev/pts" && mounts+=("$test/dev/pts")
rm -f "$test/dev/ptmx" && ln -s pts/ptmx "$test/dev/ptmx"
step "test root: autopkgtest (debian/tests) against $(basename "$deb")"
apt_get "$test" "$tmp/apt-test.log" update
autopkgtest --output-dir "$tmp/autopkgtest" "$deb" "$dir/whirlbeak_$version.dsc" -- chroot "$test" \
  >"$tmp/autopkgtest.log" 2>&1 || { tail -40 "$tmp/autopkgtest.log"; fail "autopkgtest"; }
cat "$tmp/autopkgtest/summary"
for t in $(sed -n 's/^Tests: //p' "$src/debian/tests/control"); do
  grep -qE "^$t +PASS\$" "$tmp/autopkgtest/summary" || fail "autopkgtest: $t did not pass"
done
step "fresh root checks passed"
printf '%s\n' "== the steps' times:" "${steps[@]:0:${#steps[@]}-1}"
