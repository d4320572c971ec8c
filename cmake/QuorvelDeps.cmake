# Every third-party library the tree uses, found once, as global imported targets.
# Packages come from deps/debian.txt (installed by scripts/bootstrap).

# ONNX Runtime: headers only at build time; the library is loaded at run time.
set(QUORVEL_ORT_DIR "${CMAKE_SOURCE_DIR}/.deps/onnxruntime" CACHE PATH "ONNX Runtime headers and library (made by scripts/bootstrap)")
if(NOT EXISTS "${QUORVEL_ORT_DIR}/include/onnxruntime_c_api.h")
  message(FATAL_ERROR "run scripts/bootstrap: ONNX Runtime headers not found in .deps/")
endif()
add_library(quorvel_onnxruntime_headers INTERFACE)
target_include_directories(quorvel_onnxruntime_headers SYSTEM INTERFACE "${QUORVEL_ORT_DIR}/include")
add_library(quorvel::onnxruntime_headers ALIAS quorvel_onnxruntime_headers)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
if(QUORVEL_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

macro(quorvel_pkg name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
endmacro()

# Only packages some target links; a component that needs another adds it
# here in the commit that links it.
quorvel_pkg(PCRE2 libpcre2-8)
quorvel_pkg(TOMLPP tomlplusplus)
quorvel_pkg(POPPLER_GLIB poppler-glib)
quorvel_pkg(CAIRO cairo)
quorvel_pkg(FREETYPE freetype2)
quorvel_pkg(QPDF libqpdf)
find_package(ZLIB REQUIRED)
quorvel_pkg(LIBZIP libzip)
quorvel_pkg(PUGIXML pugixml)
quorvel_pkg(PNG libpng)
quorvel_pkg(TURBOJPEG libturbojpeg)
quorvel_pkg(TIFF libtiff-4)
quorvel_pkg(TESSERACT tesseract)
quorvel_pkg(LEPTONICA lept)

# Python with the Debian modules (onnx, stdnum): the one apt installs, not the first on PATH.
set(QUORVEL_PYTHON3 "/usr/bin/python3" CACHE FILEPATH "Debian's python3 (tests that make models or cross-check numbers)")
