# The neural pass: the tokenizer, ONNX Runtime loaded at run time, and the
# small test models made at build time from tests/models/.
target_link_libraries(quorvel_core PRIVATE quorvel::tokenizer nlohmann_json::nlohmann_json)

set(quorvel_ort_library "${QUORVEL_ORT_DIR}/lib/libonnxruntime.so.1")
if(QUORVEL_DEV_BUILD)
  # Development builds may also load the library where the bootstrap put it.
  target_compile_definitions(quorvel_core PRIVATE QUORVEL_ORT_LIBRARY="${quorvel_ort_library}")
endif()

# The bundle layout: lib/ beside the executables' bin/. Test programs sit one
# folder deeper (bin/tests), so they get their own copy in bin/lib and find
# the library by the same rule in builds without the development fallback.
if(EXISTS "${quorvel_ort_library}")
  set(quorvel_ort_copy "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libonnxruntime.so.1")
  set(quorvel_ort_test_copy "${CMAKE_BINARY_DIR}/bin/lib/libonnxruntime.so.1")
  add_custom_command(
    OUTPUT ${quorvel_ort_copy} ${quorvel_ort_test_copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${CMAKE_BINARY_DIR}/bin/lib
    COMMAND ${CMAKE_COMMAND} -E copy "${quorvel_ort_library}" ${quorvel_ort_copy}
    COMMAND ${CMAKE_COMMAND} -E copy "${quorvel_ort_library}" ${quorvel_ort_test_copy}
    DEPENDS "${quorvel_ort_library}"
    VERBATIM)
  add_custom_target(quorvel_onnxruntime_bundle ALL DEPENDS ${quorvel_ort_copy} ${quorvel_ort_test_copy})
endif()

# Test models, made with Debian's python3-onnx into the build tree.
set(quorvel_test_models_dir ${CMAKE_CURRENT_BINARY_DIR}/test-models)
# Shared with the tool tests that run on these models.
set(QUORVEL_TEST_MODELS_DIR ${quorvel_test_models_dir} CACHE INTERNAL "Neural test models made at build time")
set(quorvel_test_models_script ${CMAKE_CURRENT_SOURCE_DIR}/tests/models/make_test_models.py)
set(quorvel_test_tokenizer ${CMAKE_CURRENT_SOURCE_DIR}/tests/models/tokenizer.json)
add_custom_command(
  OUTPUT ${quorvel_test_models_dir}/stamp
  COMMAND ${QUORVEL_PYTHON3} ${quorvel_test_models_script} ${quorvel_test_tokenizer} ${quorvel_test_models_dir}
  DEPENDS ${quorvel_test_models_script} ${quorvel_test_tokenizer}
  COMMENT "Making the neural test models"
  VERBATIM)
add_custom_target(quorvel_test_models DEPENDS ${quorvel_test_models_dir}/stamp)

function(quorvel_core_wire_neural_tests)
  if(NOT TARGET quorvel_core_tests)
    return()
  endif()
  add_dependencies(quorvel_core_tests quorvel_test_models)
  if(TARGET quorvel_onnxruntime_bundle)
    add_dependencies(quorvel_core_tests quorvel_onnxruntime_bundle)
  endif()
  target_link_libraries(quorvel_core_tests PRIVATE quorvel::tokenizer)
  target_compile_definitions(quorvel_core_tests PRIVATE QUORVEL_TEST_MODELS_DIR="${quorvel_test_models_dir}")
  target_link_libraries(quorvel_core_tests PRIVATE quorvel::onnxruntime_headers)
endfunction()
cmake_language(DEFER CALL quorvel_core_wire_neural_tests)
