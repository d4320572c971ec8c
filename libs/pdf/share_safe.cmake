# Burn-in redaction and the leak audit: part of quorvel_pdf.
target_sources(quorvel_pdf PRIVATE
  src/burn_in/needles.cpp
  src/audit/leak_audit_json.cpp
  src/audit/leak_audit_objects.cpp
  src/audit/leak_audit_ocr.cpp
  src/audit/leak_audit_identifiers.cpp
  src/audit/leak_audit_bars.cpp
  src/audit/leak_audit.cpp
  src/burn_in/image_pdf_writer.cpp
  src/burn_in/burn_in_boxes.cpp
  src/burn_in/burn_in.cpp)
target_compile_definitions(quorvel_pdf PRIVATE POINTERHOLDER_TRANSITION=4)
target_link_libraries(quorvel_pdf PRIVATE quorvel::text quorvel::image PkgConfig::QPDF ZLIB::ZLIB Threads::Threads)

# Without PDFium: the needle rules, the object-level audit, the PDF writer,
# box geometry and the OCR retries.
quorvel_add_gtest(NAME quorvel_pdf_share_safe_tests
  SOURCES tests/needles_test.cpp tests/leak_audit_objects_test.cpp tests/image_pdf_writer_test.cpp
          tests/burn_in_boxes_test.cpp tests/leak_audit_ocr_test.cpp tests/leak_audit_bars_test.cpp
  LIBS quorvel::pdf quorvel::text quorvel::image quorvel_pdf_fixtures PkgConfig::QPDF ZLIB::ZLIB
  LABELS lib)
target_include_directories(quorvel_pdf_share_safe_tests PRIVATE src tests)
target_compile_definitions(quorvel_pdf_share_safe_tests PRIVATE POINTERHOLDER_TRANSITION=4)

# Through the PDFium stand-in, which sits beside the test programs.
quorvel_add_gtest(NAME quorvel_pdf_redaction_tests
  SOURCES tests/burn_in_test.cpp tests/leak_audit_test.cpp
  LIBS quorvel::pdf quorvel::image quorvel_pdf_fixtures PkgConfig::QPDF ZLIB::ZLIB
  LABELS lib)
target_include_directories(quorvel_pdf_redaction_tests PRIVATE src tests)
target_compile_definitions(quorvel_pdf_redaction_tests PRIVATE POINTERHOLDER_TRANSITION=4)

# Failure paths, beside the faulty build of the PDFium stand-in.
quorvel_add_gtest(NAME quorvel_pdf_redaction_fault_tests
  SOURCES tests/redaction_faults_test.cpp
  LIBS quorvel::pdf quorvel::image quorvel_pdf_fixtures PkgConfig::QPDF ZLIB::ZLIB
  LABELS lib)
target_include_directories(quorvel_pdf_redaction_fault_tests PRIVATE src tests)
target_compile_definitions(quorvel_pdf_redaction_fault_tests PRIVATE POINTERHOLDER_TRANSITION=4)
set_target_properties(quorvel_pdf_redaction_fault_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests/faulty)
add_dependencies(quorvel_pdf_redaction_fault_tests quorvel_pdfium_shim_faulty)
