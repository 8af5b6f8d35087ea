#!/usr/bin/env bash
# Checks a built whirlbeak_<version>_<arch>.deb: its layout as a Debian game, its control data,
# the version its binary reports, its icons' sizes, then desktop-file-validate, appstreamcli,
# lintian and groff on what it installs. Fails on any error, and on any warning of the first
# three, whose input is ours alone; prints everything it ran.
#   check_package.sh whirlbeak_<version>_<arch>.deb
set -euo pipefail
deb=$1
[[ -f $deb ]] || { echo "no package at $deb (make deb first)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

echo "== $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Version Architecture Section Installed-Size Depends
echo "== files"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $3, $6}'

# The layout.
shopt -s nullglob
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
for f in usr/games/whirlbeak usr/share/man/man6/whirlbeak.6.gz \
         usr/share/applications/whirlbeak.desktop usr/share/doc/whirlbeak/copyright \
         usr/share/doc/whirlbeak/changelog.gz usr/share/icons/hicolor/128x128/apps/whirlbeak.png; do
  [[ -f $root/$f ]] || bad "missing /$f"
done
(( ${#metainfo[@]} == 1 )) || bad "not one AppStream metainfo in /usr/share/metainfo"
stray=$(cd "$root" && find . -type f | grep -vE '^\./usr/(games|share/(man/man6|applications|metainfo|doc/whirlbeak|icons/hicolor/[0-9]+x[0-9]+/apps))/' || true)
[[ -z $stray ]] || bad "files outside a game's places: $stray"

# Control data: Debian's section, the fonts, the libraries found by dpkg-shlibdeps.
[[ $(dpkg-deb -f "$deb" Section) == games ]] || bad "Section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for d in hershey-fonts-data libc6 libsdl2-2.0-0 libpng16-16; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || bad "Depends lacks $d: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
[[ $deb == */whirlbeak_${version}_$(dpkg-deb -f "$deb" Architecture).deb ]] ||
  bad "file name $deb does not carry version $version"
reported=$("$root/usr/games/whirlbeak" --version)
[[ $reported == "whirlbeak $version" ]] || bad "--version says '$reported', the package $version"

# Each icon is as large as the folder it is in says, and not blank.
for icon in "$root"/usr/share/icons/hicolor/*/apps/whirlbeak.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  got=$(python3 - "$icon" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
w, h, depth, ctype = struct.unpack('>IIBB', data[16:26])
idat = b''
pos = 8
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'IDAT':
        idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
# RGBA rows, one filter byte each: any opaque pixel means something is drawn.
opaque = ctype == 6 and any(raw[r * (w * 4 + 1) + 1 + c * 4 + 3] for r in range(h) for c in range(w))
print(f"{w}x{h}" + ("" if opaque else " blank"))
PY
)
  [[ $got == "$size" ]] || bad "icon $size is $got"
done

echo "== desktop-file-validate"
out=$(desktop-file-validate "$root/usr/share/applications/whirlbeak.desktop" 2>&1) || bad "desktop-file-validate failed"
echo "${out:-(no output)}"
grep -q '^Categories=Game;ArcadeGame;$' "$root/usr/share/applications/whirlbeak.desktop" ||
  bad "the desktop entry's categories are not Game;ArcadeGame;"
grep -qE '^(error|warning):|: (error|warning):' <<<"$out" && bad "desktop-file-validate complains"

echo "== appstreamcli validate --no-net"
out=$(appstreamcli validate --no-net --explain "${metainfo[@]}" 2>&1) || bad "appstreamcli validate failed"
echo "$out"
grep -qE '^[EW]:' <<<"$out" && bad "appstreamcli warns"
out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || bad "appstreamcli validate-tree failed"
echo "$out"
grep -qE '^[EW]:' <<<"$out" && bad "appstreamcli validate-tree warns"
for tag in id name summary description launchable screenshots content_rating provides; do
  grep -q "<$tag[ >]" "${metainfo[@]}" || bad "metainfo has no <$tag>"
done

echo "== lintian"
out=$(lintian --pedantic --info "$deb" 2>&1 | grep -v '^running with root privileges') ||
  true
echo "${out:-(no tags)}"
grep -q '^E:' <<<"$out" && bad "lintian reports errors"

echo "== groff -man -ww -z (the installed page)"
out=$(zcat "$root/usr/share/man/man6/whirlbeak.6.gz" | groff -man -ww -z 2>&1) || bad "groff failed"
echo "${out:-(no warnings)}"
[[ -z $out ]] || bad "the installed manual page warns"

(( fail == 0 )) && echo "== package checks passed"
exit $fail
