#!/usr/bin/env bash
# Installs the Debian packages that building (with "deb", building the Debian packages, their
# tests included; with "web", building the browser page; with "test", testing, the packages'
# checks and the page's included; with "windows", the Windows build and its tests under wine)
# needs, and only those that are missing. Uses sudo when not run as root. With --check first,
# installs nothing: when something is missing it prints the one command that installs it and
# fails.
#   tools/install-deps.sh [--check] [deb|web|windows|test]
set -euo pipefail

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

# One package a line, each list in the order of its groups: a line added or removed merges on
# its own. A list is whole for what its target runs on a fresh Debian 12 (debootstrap's minbase
# with git, make and sudo): tests/package/fresh_root.sh runs make, make run, make deb and
# make web there from these lists alone.

# The default build (make): the program, and its tests and benchmarks, which CMake configures
# with it.
build_pkgs=(
  # compilers and build tools
  g++
  make
  cmake
  pkg-config
  python3
  # the program's libraries
  libcli11-dev
  libpng-dev
  libgif-dev
  libsdl2-dev
  libx11-dev
  libwayland-dev
  libdecor-0-plugin-1-cairo  # the title bar where a Wayland desktop leaves it to the window
  libchafa-dev
  libtermkey-dev
  libncurses-dev
  hershey-fonts-data
  # the tests' and benchmarks' libraries
  libgtest-dev
  libbenchmark-dev
  libvterm-dev
)
# make test's tools beyond the build's and the page's.
test_pkgs=(
  procps
  time
  # the window under X11 and Wayland
  xvfb
  xdotool
  x11-utils
  openbox
  wmctrl
  imagemagick
  sway
  weston
  wtype
  grim
  xwayland
  # the terminal
  tmux
  # the speaker through PulseAudio and PipeWire
  sox
  pulseaudio
  pulseaudio-utils
  libasound2-plugins
  pipewire
  pipewire-bin
  pipewire-pulse
  wireplumber
  dbus-daemon
  # the page in a browser
  chromium
  firefox-esr
  webkit2gtk-driver
  # the style check (make style)
  clang-format
  clang-tidy
  # the sanitizer build, the fuzz targets, valgrind
  clang
  libclang-rt-14-dev
  valgrind
  # the manual page and the packages' checks, the fresh roots and autopkgtest
  groff-base
  man-db
  desktop-file-utils
  appstream
  lintian
  debootstrap
  autopkgtest
)
# make deb: dpkg-buildpackage and debian/control's Build-Depends beyond the build's (debhelper
# and what dh_auto_test runs).
deb_pkgs=(
  build-essential
  dpkg-dev
  debhelper
  groff-base
  man-db
)
# make web: the page, built by emscripten (its icons drawn by node).
web_pkgs=(
  emscripten
  nodejs
  brotli  # the page's files compressed beside themselves
)
# make windows: mingw-w64 with posix threads, dpkg-source for its libraries' Debian source
# packages, wine for the programs it runs at build time and its tests (the window under Xvfb).
windows_pkgs=(
  g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  dpkg-dev
  wine
  wine64
  xvfb
  xdotool
  x11-utils
  imagemagick
)

want=("${build_pkgs[@]}")
case "${1:-}" in
  deb) want+=("${deb_pkgs[@]}") ;;
  web) want+=("${web_pkgs[@]}") ;;
  windows) want+=("${windows_pkgs[@]}") ;;
  test) want+=("${deb_pkgs[@]}" "${web_pkgs[@]}" "${windows_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in $(printf '%s\n' "${want[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
if [[ $check -eq 1 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  ${sudo[*]:+${sudo[*]} }apt-get install --no-install-recommends ${missing[*]}" >&2
  case "${1:-}" in
    deb) installers="make deps-deb or make test" ;;
    web) installers="make serve-web or make test" ;;
    windows) installers="make deps-windows or make test" ;;
    test) installers="make test" ;;
    *) installers="make run or make test" ;;
  esac
  echo "(or run $installers to install what is missing)" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The font caches of what came in: a fresh Debian root had none for openbox's fonts after the
# install, and the first program to need them (the window manager the tests start) built them
# itself, seconds late.
if command -v fc-cache >/dev/null; then
  "${sudo[@]}" fc-cache
fi
