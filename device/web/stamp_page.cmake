# Writes the page with each file it loads ({{NAME}} in it) named with a hash of that file (NAME?v=HASH),
# so that a server may keep those for a year while the page itself is asked for afresh; a new build is
# a new name.
# Usage: cmake -DTEMPLATE=index.html -DOUTPUT=out/index.html -DFOLDER=out -P stamp_page.cmake
# SPDX-License-Identifier: GPL-2.0-or-later
file(READ ${TEMPLATE} text)
foreach(name vantorisk.js vantorisk.wasm icon-48.png icon-256.png)
  file(SHA256 ${FOLDER}/${name} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  string(REPLACE "{{${name}}}" "${name}?v=${hash}" text "${text}")
endforeach()
file(WRITE ${OUTPUT} "${text}")
