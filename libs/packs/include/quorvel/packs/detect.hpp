// Domain detection: guesses which visible pack suits a document from its
// words. Four packs can be detected (medical, school, finance, legal); when
// none wins clearly the answer is the general pack (or the first visible
// pack when general is hidden) with `detected` false, so a caller can tell a
// guess from a fallback.
//
//   const std::vector<std::string> visible = {"general", "medical", "legal"};
//   DomainDetection d = detect_domain_pack(text, visible);
//   if (d.detected) use(d.pack_id);      // else d.pack_id is the fallback
//
// Pure: reads only its arguments and built-in word lists; never fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::packs {

struct DomainDetection {
  std::string pack_id;
  std::uint32_t score = 0;  // the winner's score; 0 for a fallback
  bool detected = false;
  friend bool operator==(const DomainDetection&, const DomainDetection&) = default;
};

DomainDetection detect_domain_pack(std::string_view text, std::span<const std::string> visible_pack_ids);

}  // namespace quorvel::packs
