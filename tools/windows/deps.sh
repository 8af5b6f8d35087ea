#!/usr/bin/env bash
# Builds the Windows build's libraries (zlib, libpng, giflib, SDL2, GoogleTest) from Debian's own
# source packages into PREFIX, static, with mingw-w64. The sources come through an apt
# configuration of its own (deb-src lines for the archive the system uses, its lists and cache
# in WORK): the system's apt is left alone. A library is built again only when the archive's
# version of its source package changes (PREFIX/stamps/PACKAGE names the version built).
#   tools/windows/deps.sh WORK PREFIX JOBS
set -euo pipefail
work=$1 prefix=$2 jobs=${3:-$(nproc)}
host=x86_64-w64-mingw32
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work" "$prefix"/{lib,include,stamps}
work=$(cd "$work" && pwd) prefix=$(cd "$prefix" && pwd)

# The private apt: the system's archives (deb822 and one-line lists) as deb-src.
apt_dir=$work/apt
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,parts}
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
          -o APT::Sandbox::User=root -o Debug::NoLocking=1 -qq)
# The lists once an hour at most; without the network the last ones serve.
if [[ -z $(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -60 -print -quit) ]]; then
  if ! apt-get "${apt_opts[@]}" update >"$work/apt-update.log" 2>&1; then
    if [[ -z $(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -print -quit) ]]; then
      echo "cannot read Debian's source lists:" >&2
      cat "$work/apt-update.log" >&2
      exit 1
    fi
    echo "warning: Debian's source lists could not be updated; using the last ones" >&2
  fi
fi

# The newest version of a source package in the lists.
version_of() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# Downloads source package $1 at version $2 into $work/dl (once). One at a time: apt's runs
# side by side over the same lists fail.
download() {
  local pkg=$1 ver=$2 dl=$work/dl/$1_$2
  [[ -f $dl/done ]] && return 0
  rm -rf "$dl"
  mkdir -p "$dl"
  (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$ver" >"$work/$pkg.log" 2>&1) ||
    { echo "cannot download Debian's source package $pkg $ver:" >&2; cat "$work/$pkg.log" >&2; return 1; }
  touch "$dl/done"
}

# Unpacks source package $1 at version $2 (downloaded) into $work/src/$1 (anew) and enters it.
unpack() {
  local pkg=$1 dl=$work/dl/$1_$2
  rm -rf "$work/src/$pkg"
  mkdir -p "$work/src"
  dpkg-source --no-check -x "$dl"/*.dsc "$work/src/$pkg" >/dev/null
  cd "$work/src/$pkg"
}

cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DWHIRLBEAK_WIN_PREFIX="$prefix"
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_POLICY_DEFAULT_CMP0077=NEW)

build_zlib() {
  # The static library alone: Debian's tarball drops the resource file the DLL is built with.
  cmake -S . -B build -G "Unix Makefiles" "${cmake_cross[@]}" >/dev/null
  cmake --build build --target zlibstatic -j "$jobs" >/dev/null
  cp build/libzlibstatic.a "$prefix/lib/libz.a"
  cp zlib.h build/zconf.h "$prefix/include/"
}

build_libpng1_6() {
  cmake -S . -B build -G "Unix Makefiles" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
}

build_giflib() {
  # Its Makefile builds for the build machine only; the library is these sources.
  local srcs=(dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c
              openbsd-reallocarray.c quantize.c)
  local s
  for s in "${srcs[@]}"; do $host-gcc-posix -O2 -Wall -c "$s" -o "${s%.c}.o" & done
  wait
  rm -f libgif.a
  $host-ar rcs libgif.a "${srcs[@]/%.c/.o}"
  cp libgif.a "$prefix/lib/"
  cp gif_lib.h "$prefix/include/"
}

build_libsdl2() {
  cmake -S . -B build -G "Unix Makefiles" "${cmake_cross[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL2_DISABLE_SDL2MAIN=OFF >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
}

build_googletest() {
  cmake -S . -B build -G "Unix Makefiles" "${cmake_cross[@]}" -DBUILD_GMOCK=ON \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
}

# The notices each library's licence asks to be carried (the bundled ones go into the zip).
keep_notice() {
  mkdir -p "$prefix/notices"
  cp "$2" "$prefix/notices/$1"
}

# One package, in a process of its own (so that its first failing command ends it).
if [[ ${4:-} == --one ]]; then
  pkg=$5 ver=$6
  unpack "$pkg" "$ver"
  "build_${pkg//[.-]/_}"
  case $pkg in
    zlib) keep_notice zlib LICENSE ;;
    libpng1.6) keep_notice libpng LICENSE ;;
    giflib) keep_notice giflib COPYING ;;
    libsdl2) keep_notice SDL2 LICENSE.txt ;;
  esac
  rm -rf "$work/src/$pkg"
  exit 0
fi

# The versions to build, each package's source downloaded, one after the other.
declare -A want
for p in zlib libpng1.6 giflib libsdl2 googletest; do
  want[$p]=$(version_of "$p")
  if [[ -z ${want[$p]} ]]; then
    echo "no source package $p in Debian's lists" >&2
    exit 1
  fi
  if [[ ! -f $prefix/stamps/$p || $(<"$prefix/stamps/$p") != "${want[$p]}" ]]; then
    download "$p" "${want[$p]}" || exit 1
  fi
done

build_one() {
  local pkg=$1 ver=${want[$1]}
  if [[ -f $prefix/stamps/$pkg && $(<"$prefix/stamps/$pkg") == "$ver" ]]; then return 0; fi
  local t0=$SECONDS
  rm -f "$prefix/stamps/$pkg"
  if ! "$0" "$work" "$prefix" "$jobs" --one "$pkg" "$ver" >"$work/$pkg.log" 2>&1; then
    echo "building $pkg $ver for Windows failed:" >&2
    tail -n 30 "$work/$pkg.log" >&2
    return 1
  fi
  echo "$ver" >"$prefix/stamps/$pkg"
  echo "built $pkg $ver for Windows in $((SECONDS - t0)) s"
}

# zlib first (libpng builds on it); the others side by side.
build_one zlib
pids=()
for p in libpng1.6 giflib libsdl2 googletest; do
  build_one "$p" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
