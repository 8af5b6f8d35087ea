# Writes the page's service worker into DIR from SOURCE, its cache named by a digest of the
# page's files, so that every build that changes one of them replaces the cache.
#   cmake -DDIR=... -DSOURCE=sw.js -P web_version.cmake
set(text "")
foreach(file index.html index.js index.wasm worklet.js rowmant.jhf manifest.webmanifest
        icon.svg icon-192.png icon-512.png)
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND text "${digest}")
endforeach()
string(SHA256 digest "${text}")
string(SUBSTRING ${digest} 0 16 WHIRLBEAK_WEB_VERSION)
configure_file(${SOURCE} ${DIR}/sw.js @ONLY)
