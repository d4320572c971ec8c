include(GoogleTest)

add_compile_options(-Wall -Wextra)
if(QUORVEL_WERROR)
  add_compile_options(-Werror)
  # g++ 12 at -O3 reports -Wrestrict inside std::string's own operator+
  # (a known false positive of that compiler); keep it a warning there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUORVEL_DEV_BUILD)
  add_compile_definitions(QUORVEL_DEV_BUILD=1)
endif()

# quorvel_add_gtest(NAME n SOURCES a.cpp ... LIBS l ... [LABELS lib|slow|...])
# One test executable; every TEST() becomes a CTest test carrying the labels.
function(quorvel_add_gtest)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# quorvel_embed_files(TARGET t NAMESPACE ns FILES sym1 path1 sym2 path2 ...)
# Compiles data files into the target; each becomes
#   namespace ns { extern const std::string_view sym; }
# declared in the generated header <embedded/t.hpp>.
function(quorvel_embed_files)
  cmake_parse_arguments(ARG "" "TARGET;NAMESPACE" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/embedded/${ARG_TARGET}.hpp)
  set(decls "")
  set(sources "")
  list(LENGTH ARG_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_FILES ${i} sym)
    list(GET ARG_FILES ${j} path)
    get_filename_component(abs ${path} ABSOLUTE)
    set(src ${out_dir}/${ARG_TARGET}_${sym}.cpp)
    add_custom_command(
      OUTPUT ${src}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${src} -DSYM=${sym} -DNS=${ARG_NAMESPACE}
              -DHEADER=embedded/${ARG_TARGET}.hpp -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      VERBATIM)
    list(APPEND sources ${src})
    string(APPEND decls "extern const std::string_view ${sym};\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT
"// Generated: data files compiled into ${ARG_TARGET}.
#pragma once
#include <string_view>
namespace ${ARG_NAMESPACE} {
${decls}}
")
  target_sources(${ARG_TARGET} PRIVATE ${sources})
  target_include_directories(${ARG_TARGET} PRIVATE ${out_dir})
endfunction()

# Where `cmake --install` puts the desktop program and what it loads from
# beside itself (the OCR sidecar, the PDF library, the tray glyph); ONNX
# Runtime goes to the sibling folder lib/onnxruntime, where its loader looks.
set(QUORVEL_INSTALL_PROGRAM_DIR lib/quorvel)
