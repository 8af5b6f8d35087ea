#!/usr/bin/env bash
# Checks a build of the Debian packages (make deb): the files its .changes lists, the source
# package's contents, the binary package's layout as a Debian game, its control data, the
# version its binary reports, its icons' sizes and its AppStream screenshot, then
# desktop-file-validate, appstreamcli, lintian and groff on what it installs. Fails on any error,
# and on any warning of desktop-file-validate, appstreamcli and lintian (every tag shown: info,
# pedantic and experimental ones too, and the overrides with them); prints everything it ran.
#   check_package.sh whirlbeak_<version>_<arch>.changes
set -euo pipefail
changes=$1
[[ -f $changes ]] || { echo "no .changes at $changes (make deb first)"; exit 1; }
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(dirname "$changes")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

version=$(sed -n 's/^Version: //p' "$changes")
upstream=${version%-*}
arch=$(sed -n 's/^Architecture: source //p' "$changes")
deb=$dir/whirlbeak_${version}_$arch.deb

echo "== $(basename "$changes")"
# The Files section: "md5 size section priority name".
listed=$(awk '/^Files:/ {on = 1; next} /^[^ ]/ {on = 0} on {print $5}' "$changes" | sort)
for f in "whirlbeak_$version.dsc" "whirlbeak_$upstream.orig.tar.xz" "whirlbeak_$version.debian.tar.xz" \
         "whirlbeak_${version}_$arch.buildinfo" "whirlbeak_${version}_$arch.deb" \
         "whirlbeak-dbgsym_${version}_$arch.deb"; do
  grep -qxF "$f" <<<"$listed" || bad "the .changes does not list $f"
  [[ -f $dir/$f ]] || bad "missing $dir/$f"
done
for f in $listed; do echo "$(stat -c %s "$dir/$f") $f"; done

echo "== the source package"
tar -tJf "$dir/whirlbeak_$upstream.orig.tar.xz" >"$tmp/orig.txt"
echo "whirlbeak_$upstream.orig.tar.xz: $(wc -l <"$tmp/orig.txt") files"
grep -q "^whirlbeak-$upstream/debian/" "$tmp/orig.txt" && bad "the upstream tarball holds debian/"
(cd "$src" && git ls-files -- ':(exclude)debian' | sed "s,^,whirlbeak-$upstream/,") | sort >"$tmp/tracked.txt"
sort "$tmp/orig.txt" | diff "$tmp/tracked.txt" - >/dev/null ||
  echo "(the upstream tarball's files are not this checkout's tracked ones: built from another tree)"
echo "whirlbeak_$version.debian.tar.xz:"
tar -tJf "$dir/whirlbeak_$version.debian.tar.xz" | grep -v '/$' | sed 's/^/  /'

root=$tmp/root
dpkg-deb -x "$deb" "$root"
echo "== $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Section Installed-Size Depends
echo "== files"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $3, $6}'
echo "== $(basename "$dir/whirlbeak-dbgsym_${version}_$arch.deb")"
dpkg-deb -c "$dir/whirlbeak-dbgsym_${version}_$arch.deb" | awk '$1 !~ /^d/ {print $3, $6}'

# The layout.
shopt -s nullglob
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
for f in usr/games/whirlbeak usr/share/man/man6/whirlbeak.6.gz \
         usr/share/applications/whirlbeak.desktop usr/share/doc/whirlbeak/copyright \
         usr/share/doc/whirlbeak/changelog.Debian.gz usr/share/doc/whirlbeak/README.md.gz \
         usr/share/icons/hicolor/128x128/apps/whirlbeak.png; do
  [[ -f $root/$f ]] || bad "missing /$f"
done
(( ${#metainfo[@]} == 1 )) || bad "not one AppStream metainfo in /usr/share/metainfo"
stray=$(cd "$root" && find . -type f | grep -vE '^\./usr/(games|share/(man/man6|applications|metainfo|doc/whirlbeak|lintian/overrides|icons/hicolor/[0-9]+x[0-9]+/apps))/' || true)
[[ -z $stray ]] || bad "files outside a game's places: $stray"
cmp -s "$root/usr/share/doc/whirlbeak/copyright" "$src/debian/copyright" ||
  bad "the installed copyright is not debian/copyright"
grep -q 'University of Cincinnati' "$root/usr/share/doc/whirlbeak/copyright" ||
  bad "the copyright lacks CLI11's notice"

# Control data: Debian's section, the fonts, the libraries found by dpkg-shlibdeps.
[[ $(dpkg-deb -f "$deb" Section) == games ]] || bad "Section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for d in hershey-fonts-data libc6 libsdl2-2.0-0 libpng16-16; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || bad "Depends lacks $d: $depends"
done
reported=$("$root/usr/games/whirlbeak" --version)
[[ $reported == "whirlbeak $upstream" ]] || bad "--version says '$reported', the package $version"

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
# The screenshot is a file of the repository's default branch, of the size the data gives.
url=$(sed -n 's,.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)</image>.*,\1x\2 \3,p' \
        "${metainfo[@]}")
echo "screenshot: $url"
homepage=$(dpkg-deb -f "$deb" Homepage)
shot=${url#* $homepage/raw/main/}
if [[ $shot == "$url" ]]; then
  bad "the screenshot is not a file of branch main of $homepage: $url"
elif [[ ! -f $src/$shot ]]; then
  bad "the screenshot $shot is not in the repository"
else
  dims=$(python3 -c 'import struct, sys; print("%dx%d" % struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24]))' "$src/$shot")
  [[ $dims == "${url%% *}" ]] || bad "the screenshot $shot is $dims, the metainfo says ${url%% *}"
fi

echo "== lintian -EvIL +pedantic --show-overrides $(basename "$changes")"
# Judged by the tags it prints: with the overrides shown, lintian's own --fail-on counts the
# overridden tags too.
lintian -EvIL +pedantic --show-overrides --fail-on none "$changes" >"$tmp/lintian.txt" 2>&1 ||
  bad "lintian failed: exit $?"
grep -v '^running with root privileges' "$tmp/lintian.txt" || true
grep -qE '^[EW]:' "$tmp/lintian.txt" && bad "lintian reports errors or warnings"

echo "== groff -man -ww -z (the installed page)"
out=$(zcat "$root/usr/share/man/man6/whirlbeak.6.gz" | groff -man -ww -z 2>&1) || bad "groff failed"
echo "${out:-(no warnings)}"
[[ -z $out ]] || bad "the installed manual page warns"

(( fail == 0 )) && echo "== package checks passed"
exit $fail
