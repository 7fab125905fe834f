# Writes the page's service worker with a version made from the page's files: any change to one
# of them is a new version, which the browsers fetch and take over with.
# Usage: cmake -DTEMPLATE=sw.js -DOUTPUT=out/sw.js -DFILES="a;b;c" -P stamp_worker.cmake
set(hashes "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${TEMPLATE} text)
string(REPLACE "@VANTORISK_PAGE_VERSION@" "${version}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
