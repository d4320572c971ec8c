// Scrub -> vault -> restore over a slice of the generated benchmark corpus:
// restoring the vault's own clean text must find every placeholder the
// vault issued and nothing it did not, and leave no placeholder behind.
#include <quorvel/core/scrub.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/testsupport/corpus.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/vault/session_vault.hpp>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quorvel::vault {
namespace {

TEST(RoundTrip, RestoringTheCleanTextOfGeneratedDocuments) {
  const packs::PackRegistry registry = packs::PackRegistry::builtin();
  const auto placeholder_shape = text::Regex::compile(R"(\[[A-Z][A-Z0-9_]{1,36}\])").value();
  SessionVault vault;  // one vault, refilled per document as in the app
  std::size_t restored_total = 0;

  const auto docs = testsupport::generate_corpus(128 * 1024);
  for (std::size_t d = 0; d < docs.size(); ++d) {
    const auto& doc = docs[d];
    const auto preset = doc.pack == "medical" ? std::optional<std::string_view>("be-gp") : std::nullopt;
    const packs::MergedPackConfig pack = registry.resolve_merged(doc.pack, preset).value();
    core::ScrubOptions options;
    options.pack = pack;
    options.reference_date = {2026, 3, 14};
    auto scrubbed = core::scrub_with_engine(doc.text, options, nullptr);
    ASSERT_TRUE(scrubbed) << scrubbed.error().message();

    vault.ingest_ai_safe(std::move(*scrubbed), false, std::nullopt, &pack);
    const auto entries = vault.entries();
    std::map<std::string, std::string, std::less<>> issued;
    for (const VaultEntryDto& e : entries) issued.emplace(e.placeholder, std::string(e.original.view()));

    const RehydrateResult r = vault.rehydrate(vault.clean_text());
    EXPECT_TRUE(r.unknown_placeholders.empty()) << "document " << d << ": " << r.unknown_placeholders[0].placeholder;
    std::set<std::string, std::less<>> restored;
    for (const RestorationSpan& s : r.restorations) {
      restored.insert(s.placeholder);
      ASSERT_EQ(s.original.view(), issued.at(s.placeholder));
      ASSERT_EQ(r.restored_text.view().substr(s.start_byte, s.end_byte - s.start_byte), s.original.view());
    }
    EXPECT_EQ(restored.size(), issued.size()) << "document " << d;
    EXPECT_FALSE(*placeholder_shape.is_match(text::Subject(r.restored_text.view()))) << "document " << d;
    restored_total += r.restorations.size();
  }
  EXPECT_GT(restored_total, docs.size());
}

}  // namespace
}  // namespace quorvel::vault
