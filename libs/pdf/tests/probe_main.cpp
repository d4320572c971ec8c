// A program that loads PDFium the way every PDF operation does and says what
// happened: the loader tests copy it into folder layouts of their own.
#include <quorvel/pdf/pdfium_loader.hpp>

#include <iostream>

int main() {
  namespace loader = quorvel::pdf::pdfium_loader;
  auto pdfium = loader::load_pdfium();
  if (!pdfium) {
    std::cout << pdfium.error().message() << '\n';
    return 1;
  }
  std::cout << "loaded " << loader::resolve_pdfium_path().value_or("?").string() << '\n';
  return 0;
}
