// Small PDFs built with qpdf at test time, each with exactly the structure a
// test plants: document information, an XMP stream, annotations, page
// content (plain, deflated or corrupt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::pdf::testing {

enum class AnnotsForm { None, EmptyArray, ReferenceToEmptyArray, OneAnnotation };
enum class ContentForm { Plain, Deflated, CorruptFlate, Missing };

struct FixturePage {
  using Properties = std::vector<std::pair<std::string, std::string>>;
  FixturePage(std::string content = {}, ContentForm form = ContentForm::Plain, AnnotsForm annots = AnnotsForm::None,
              Properties properties = {})
      : content(std::move(content)), form(form), annots(annots), properties(std::move(properties)) {}

  std::string content;  // the content stream's operators; /F1 is Helvetica
  float width = 200.0f;   // points
  float height = 200.0f;
  ContentForm form;
  AnnotsForm annots;
  // /Resources /Properties entries: name (without slash) -> /ActualText bytes.
  Properties properties;
};

struct FixtureLayout {
  // /Info entries as name (without slash) -> string bytes, written literally.
  std::vector<std::pair<std::string, std::string>> info;
  bool info_direct = false;  // the trailer holds the dictionary itself
  std::optional<std::string> xmp;
  std::vector<FixturePage> pages{FixturePage{}};
};

std::string make_fixture_pdf(const FixtureLayout& layout);

// UTF-16BE with a byte-order mark, from ASCII text.
std::string utf16be(const std::string& ascii);

}  // namespace quorvel::pdf::testing
