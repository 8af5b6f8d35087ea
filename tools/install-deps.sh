#!/usr/bin/env bash
# Installs the Debian packages that building (with "deb", building the Debian packages, their
# tests included; with "web", building the browser page; with "test", testing, the packages'
# checks and the page's included) needs, and only those that are missing. Uses sudo when not
# run as root. With --check first, installs nothing: when something is missing it prints the one
# command that installs it and fails.
#   tools/install-deps.sh [--check] [deb|web|test]
set -euo pipefail

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

# The default build (make): the program, and its tests and benchmarks, which CMake configures
# with it.
build_pkgs=(g++ make cmake pkg-config libcli11-dev libpng-dev libgif-dev libsdl2-dev libx11-dev libchafa-dev
            libtermkey-dev libncurses-dev hershey-fonts-data libgtest-dev libbenchmark-dev libvterm-dev
            python3 libwayland-dev libdecor-0-plugin-1-cairo)
test_pkgs=(xvfb xdotool x11-utils openbox imagemagick tmux sox valgrind
           clang libclang-rt-14-dev procps libx11-dev python3 time groff-base man-db
           clang-format clang-tidy desktop-file-utils appstream lintian debootstrap libvterm-dev
           openbox wmctrl pulseaudio pulseaudio-utils libasound2-plugins
           sway weston wtype grim xwayland pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon)
# debian/control's Build-Depends beyond the build's: debhelper and what dh_auto_test runs.
deb_pkgs=(dpkg-dev debhelper groff-base libgtest-dev libvterm-dev man-db python3)
web_pkgs=(emscripten nodejs hershey-fonts-data libcli11-dev chromium python3)

want=("${build_pkgs[@]}")
case "${1:-}" in
  deb) want+=("${deb_pkgs[@]}") ;;
  web) want+=("${web_pkgs[@]}") ;;
  test) want+=("${deb_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}") ;;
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
