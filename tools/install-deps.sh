#!/usr/bin/env bash
# Installs the Debian packages that building (with "deb", building the Debian package; with
# "web", building the browser page; with "test", testing, the package's checks and the page's
# included) needs, and only those that are missing. Uses sudo when not run as root. With --check
# first, installs nothing: when something is missing it prints the one command that installs it
# and fails.
#   tools/install-deps.sh [--check] [deb|web|test]
set -euo pipefail

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

build_pkgs=(g++ make cmake pkg-config libcli11-dev libpng-dev libgif-dev libsdl2-dev libx11-dev libchafa-dev
            libtermkey-dev libncurses-dev hershey-fonts-data libwayland-dev libdecor-0-plugin-1-cairo)
test_pkgs=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils openbox imagemagick tmux sox valgrind
           clang libclang-rt-14-dev procps libx11-dev python3 time groff-base man-db
           desktop-file-utils appstream lintian debootstrap libvterm-dev openbox wmctrl
           pulseaudio pulseaudio-utils libasound2-plugins
           sway wtype grim xwayland pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon)
deb_pkgs=(dpkg-dev file)
web_pkgs=(emscripten nodejs hershey-fonts-data libcli11-dev chromium python3)

want=("${build_pkgs[@]}")
case "${1:-}" in
  deb) want+=("${deb_pkgs[@]}") ;;
  web) want+=("${web_pkgs[@]}") ;;
  test) want+=("${deb_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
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
  echo "(or run make run or make test, which install what is missing)" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
