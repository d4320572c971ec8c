# cmake -DDIST=dir -DOUT=file.cpp -P generate_assets.cmake
# Writes a C++ source that compiles every file of the built page into the
# program (assembler .incbin, so large fonts cost no conversion time) and
# lists them by URL path. The SHA-256 of each file is part of the source, so
# any change of the page recompiles it.
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no built page in ${DIST}")
endif()

set(blobs "")
set(rows "")
set(i 0)
foreach(rel IN LISTS files)
  set(abs "${DIST}/${rel}")
  file(SHA256 "${abs}" digest)
  file(SIZE "${abs}" size)
  get_filename_component(ext "${rel}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if(ext STREQUAL ".html")
    set(mime "text/html; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(mime "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(mime "text/css; charset=utf-8")
  elseif(ext STREQUAL ".woff2")
    set(mime "font/woff2")
  elseif(ext STREQUAL ".woff")
    set(mime "font/woff")
  elseif(ext STREQUAL ".svg")
    set(mime "image/svg+xml")
  elseif(ext STREQUAL ".png")
    set(mime "image/png")
  elseif(ext STREQUAL ".json")
    set(mime "application/json")
  else()
    set(mime "application/octet-stream")
  endif()
  if(rel MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "unexpected character in asset name ${rel}")
  endif()
  string(APPEND blobs
    "// ${rel} sha256 ${digest}\n"
    "__asm__(\".section .rodata\\n.balign 16\\nquorvel_ui_asset_${i}:\\n.incbin \\\"${abs}\\\"\\n.byte 0\\n.previous\\n\");\n"
    "extern \"C\" const unsigned char quorvel_ui_asset_${i}[];\n")
  string(APPEND rows
    "    {\"/${rel}\", \"${mime}\", {quorvel_ui_asset_${i}, ${size}}},\n")
  math(EXPR i "${i} + 1")
endforeach()

set(content "// Generated from the built page; do not edit.
#include \"quorvel/ui_assets/assets.hpp\"

${blobs}
namespace quorvel::ui_assets {
namespace {
const Asset kAssets[] = {
${rows}};
}  // namespace

std::span<const Asset> all() { return kAssets; }
}  // namespace quorvel::ui_assets
")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
