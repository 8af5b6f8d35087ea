# Writes what the page knows of its own files once they are all built: their sizes into
# index.html (for the loading bar, whatever the host's compression) and the service worker sw.js
# from SOURCE, with each file's size and SHA-256 (it keeps only whole, right copies) and a cache
# named by a digest of them all and of the worker itself, so that a change to any of them
# replaces the cache.
#   cmake -DDIR=... -DSOURCE=sw.js -P web_files.cmake
set(files index.html index.js index.wasm worklet.js rowmant.jhf manifest.webmanifest icon.svg
          icon-192.png icon-512.png icon-maskable.png)

# The sizes of what the page's loader counts, written over the line the shell holds for them.
file(SIZE ${DIR}/index.wasm wasm_size)
file(SIZE ${DIR}/rowmant.jhf font_size)
file(READ ${DIR}/index.html page)
set(sizes "const SIZES = { 'index.wasm': ${wasm_size}, 'rowmant.jhf': ${font_size} };")
string(REGEX REPLACE "const SIZES = {[^}]*};" "${sizes}" written "${page}")
if(NOT written STREQUAL page)
  file(WRITE ${DIR}/index.html "${written}")
endif()

file(SHA256 ${SOURCE} all)
set(list "")
foreach(name ${files})
  file(SIZE ${DIR}/${name} size)
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND all "${digest}")
  string(APPEND list "\n  { name: '${name}', size: ${size}, sha256: '${digest}' },")
endforeach()
string(SHA256 all "${all}")
string(SUBSTRING ${all} 0 16 WHIRLBEAK_WEB_VERSION)
set(WHIRLBEAK_WEB_FILES "[${list}\n]")
configure_file(${SOURCE} ${DIR}/sw.js @ONLY)
