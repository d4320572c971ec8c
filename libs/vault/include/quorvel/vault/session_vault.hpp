// The session vault: the one document the user is working on, and the map
// from each session placeholder ("[PERSON_1]") to the original it hides.
//
//   SessionVault vault;                                   // one per application
//   vault.ingest_ai_safe(std::move(scrub_result), false, std::nullopt, &pack);
//   show(vault.clean_text(), vault.spans());              // "[PERSON_1] was seen on ..."
//   RehydrateResult r = vault.rehydrate(ai_answer);       // placeholders -> originals
//   if (vault.is_expired(15)) vault.zeroize();
//
// Ingest gives every active span a numbered placeholder per prefix, left to
// right; mentions with the same alias key (see alias_key.hpp), and bare or
// two-word mentions linked through a surname, reuse one placeholder. Each
// ingest starts from an empty vault: numbering restarts at 1.
//
// Sensitive bytes (the source text, the clean text and every original) live
// in WipedBuffers; zeroize() and the destructor overwrite them, spare
// capacity included, before releasing them. Copies handed out (entries(),
// rehydrate()) are WipedBuffers too.
//
// Threading: the vault has no lock of its own. Its owner keeps it behind one
// mutex and calls every member while holding it; nothing here blocks.
// rehydrate(), entries(), is_expired() and remaining_secs() change nothing.
#pragma once

#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/packs/packs.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvel::core {
struct ScrubResult;
}

namespace quorvel::vault {

using Instant = std::chrono::steady_clock::time_point;
// The monotonic clock the vault measures inactivity with; tests inject their own.
using Clock = std::function<Instant()>;

// One mapping as the entries listing reports it.
struct VaultEntryDto {
  std::string placeholder;
  WipedBuffer original;
};

// An original put back into the answer; offsets delimit it inside the
// restored text.
struct RestorationSpan {
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_utf16 = 0;
  std::uint64_t end_utf16 = 0;
  std::string placeholder;
  WipedBuffer original;
};

// A placeholder-shaped text that this session never issued, left as it was;
// offsets delimit it inside the restored text.
struct UnknownPlaceholder {
  std::string placeholder;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_utf16 = 0;
  std::uint64_t end_utf16 = 0;
};

struct RehydrateResult {
  WipedBuffer restored_text;
  std::vector<RestorationSpan> restorations;        // in text order
  std::vector<UnknownPlaceholder> unknown_placeholders;  // in text order
};

class SessionVault {
 public:
  SessionVault();
  explicit SessionVault(Clock clock);
  ~SessionVault();  // zeroize()

  SessionVault(const SessionVault&) = delete;
  SessionVault& operator=(const SessionVault&) = delete;
  SessionVault(SessionVault&&) = delete;
  SessionVault& operator=(SessionVault&&) = delete;

  // Replaces the whole session by the scrub result: wipes the vault, issues
  // the placeholders (overwriting the spans' replacements), renders the
  // clean text and keeps the spans and statistics. The engine's own clean
  // text is discarded. The result's two texts are zeroed in place (their
  // storage stays with the caller's result object, empty). `pack` may be
  // null: the default prefixes are used. Never fails; a span outside the
  // text, with reversed offsets or offsets inside a character is left as
  // the engine made it.
  void ingest_ai_safe(core::ScrubResult&& result, bool ocr_used, std::optional<std::uint64_t> page_count,
                      const packs::MergedPackConfig* pack);

  // Every (placeholder, original) pair, ordered by the placeholder's bytes
  // ("[PATIENT_10]" before "[PATIENT_1]").
  [[nodiscard]] std::vector<VaultEntryDto> entries() const;

  // Re-renders the clean text from the source text and the current spans
  // (after the caller edited their flags or replacements), wipes the old
  // one, touches the vault and returns a copy of the new clean text.
  WipedBuffer rebuild_clean_text();

  // Marks activity now, if the vault has content.
  void touch();

  // Empties the vault: texts and originals zeroed before release, every map
  // emptied, statistics reset. The vault stays usable.
  void zeroize() noexcept;

  // Puts the originals of known placeholders back into an AI answer. Any
  // input is accepted; unknown placeholder-shaped tags are reported and left.
  [[nodiscard]] RehydrateResult rehydrate(std::string_view answer) const;

  // Idle for at least `limit_minutes` since the last activity; never true
  // for a vault that has had no activity since its last wipe.
  [[nodiscard]] bool is_expired(std::uint64_t limit_minutes) const;
  // Seconds until expiry, never below 0; the whole limit for a vault with no
  // activity since its last wipe. minutes * 60 saturates at the largest
  // 64-bit value.
  [[nodiscard]] std::uint64_t remaining_secs(std::uint64_t limit_minutes) const;

  // Holding anything: a source text, spans or placeholders.
  [[nodiscard]] bool has_content() const noexcept;

  [[nodiscard]] std::string_view source_text() const noexcept { return source_text_.view(); }
  [[nodiscard]] std::string_view clean_text() const noexcept { return clean_text_.view(); }
  // In the scrub result's order. Mutable for span edits, which must be
  // followed by rebuild_clean_text().
  [[nodiscard]] const std::vector<core::DetectedSpan>& spans() const noexcept { return spans_; }
  [[nodiscard]] std::vector<core::DetectedSpan>& spans() noexcept { return spans_; }
  [[nodiscard]] std::optional<Instant> last_activity() const noexcept { return last_activity_; }
  [[nodiscard]] std::uint64_t pass1_ms() const noexcept { return pass1_ms_; }
  [[nodiscard]] std::uint64_t pass2_ms() const noexcept { return pass2_ms_; }
  [[nodiscard]] std::uint64_t direct_count() const noexcept { return direct_count_; }
  [[nodiscard]] std::uint64_t indirect_count() const noexcept { return indirect_count_; }
  [[nodiscard]] bool ocr_used() const noexcept { return ocr_used_; }
  [[nodiscard]] std::optional<std::uint64_t> page_count() const noexcept { return page_count_; }

  // Called by zeroize() with each sensitive buffer's storage (data and full
  // capacity) after it was zeroed and just before it is released, so a test
  // can check what the memory holds at that moment. Not for production use.
  using WipeObserver = std::function<void(const char* storage, std::size_t capacity)>;
  void observe_wipes_for_testing(WipeObserver observer) { wipe_observer_ = std::move(observer); }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;
  using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

  // The placeholder for one original (new, or reused through its alias
  // key or a surname link).
  std::string allocate(std::string_view original, core::EntityKind kind, const std::string& prefix);
  std::string issue_placeholder(const std::string& prefix, std::string_view original);
  void release_wiped(WipedBuffer& buffer) noexcept;
  [[nodiscard]] std::uint64_t elapsed_secs() const;

  Clock clock_;
  WipeObserver wipe_observer_;

  WipedBuffer source_text_;
  WipedBuffer clean_text_;
  std::vector<core::DetectedSpan> spans_;
  std::optional<Instant> last_activity_;
  StringMap<WipedBuffer> placeholders_;     // placeholder -> original
  StringMap<std::string> aliases_;          // alias key (or surname) -> placeholder
  StringSet ambiguous_surnames_;
  StringMap<std::uint64_t> prefix_counters_;  // prefix -> last number issued
  std::uint64_t pass1_ms_ = 0;
  std::uint64_t pass2_ms_ = 0;
  std::uint64_t direct_count_ = 0;
  std::uint64_t indirect_count_ = 0;
  bool ocr_used_ = false;
  std::optional<std::uint64_t> page_count_;
};

}  // namespace quorvel::vault
