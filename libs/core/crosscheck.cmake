# Cross-check of the identifier checksums against python-stdnum, an
# independent implementation: a small program prints our verdicts and the
# script compares them with stdnum's on generated numbers and mutations.
add_executable(quorvel_crosscheck_verdicts ${CMAKE_CURRENT_SOURCE_DIR}/tests/crosscheck/verdicts/main.cpp)
target_include_directories(quorvel_crosscheck_verdicts PRIVATE src)
target_link_libraries(quorvel_crosscheck_verdicts PRIVATE quorvel::core)
set_target_properties(quorvel_crosscheck_verdicts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)

add_test(NAME identifier_checksums_crosscheck
  COMMAND ${QUORVEL_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/crosscheck/crosscheck_identifiers.py
          $<TARGET_FILE:quorvel_crosscheck_verdicts>)
set_tests_properties(identifier_checksums_crosscheck PROPERTIES LABELS crosscheck TIMEOUT 120)
