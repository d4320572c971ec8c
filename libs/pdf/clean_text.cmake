# Clean and restored text PDFs: the block parser, the A4 layout and the
# Cairo renderer with the built-in DejaVu Sans faces.
target_sources(quorvel_pdf PRIVATE
  src/text_pdf/clean_text_blocks.cpp
  src/text_pdf/font_face.cpp
  src/text_pdf/text_pdf_layout.cpp
  src/text_pdf/text_pdf_draw.cpp
  src/text_pdf/text_pdf_info.cpp
  src/text_pdf/text_pdf_render.cpp)
target_compile_definitions(quorvel_pdf PRIVATE POINTERHOLDER_TRANSITION=4)
target_link_libraries(quorvel_pdf PRIVATE PkgConfig::CAIRO PkgConfig::FREETYPE PkgConfig::QPDF)
quorvel_embed_files(TARGET quorvel_pdf NAMESPACE quorvel::pdf::embedded FILES
  dejavu_sans_book /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  dejavu_sans_bold /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

quorvel_add_gtest(NAME quorvel_pdf_text_tests
  SOURCES tests/clean_text_blocks_test.cpp tests/text_pdf_layout_test.cpp tests/text_pdf_test.cpp
  LIBS quorvel::pdf PkgConfig::POPPLER_GLIB PkgConfig::QPDF
  LABELS lib)
target_compile_definitions(quorvel_pdf_text_tests PRIVATE POINTERHOLDER_TRANSITION=4)
# The leak audit's object half checks the form without document information.
target_include_directories(quorvel_pdf_text_tests PRIVATE src)
