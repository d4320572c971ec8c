/*
 * Builds a session from a scrub result, renders its clean text and wipes it all again. Ingest
 * walks the spans in text order and asks allocate for each placeholder; allocate consults the
 * aliases and surnames seen so far and calls issue_placeholder only when nothing matches. Those
 * maps and the per-prefix counters are shared by all spans of one ingest, so the order of the walk
 * decides both numbers and links. Rendering must follow, because it reads the replacements written
 * during the walk. zeroize opens each ingest and also serves as the destructor's body.
 */
#include "quorvel/vault/session_vault.hpp"

#include "text_pieces.hpp"

#include <quorvel/core/render.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/utf8.hpp>
#include <quorvel/vault/alias_key.hpp>

#include <algorithm>
#include <numeric>

namespace quorvel::vault {
namespace {

// Surnames shorter than this ("Li", "Na") are too common to link mentions.
constexpr std::size_t kMinSurnameChars = 3;

Instant steady_now() { return std::chrono::steady_clock::now(); }

// A local copy of an original (or of its alias key), zeroed when it goes.
struct ZeroedString {
  std::string value;
  ~ZeroedString() { zero_string(value); }
};

// Keys sit const inside their nodes; extracting the node hands the key back
// so it can be zeroed before the node is freed.
template <class Container>
void erase_zeroed(Container& c, typename Container::const_iterator it) noexcept {
  auto node = c.extract(it);
  // A map's node handle offers key() and a set's offers value(), so one template serves both.
  // Extraction invalidates the iterator passed in; callers must not use it afterwards.
  if constexpr (requires { node.key(); }) {
    zero_string(node.key());
  } else {
    zero_string(node.value());
  }
}

// Restarts from cbegin() each round because the previous iterator is gone. A plain clear() would
// free the keys without zeroing them.
template <class Container>
void clear_zeroed(Container& c) noexcept {
  while (!c.empty()) erase_zeroed(c, c.cbegin());
}

// The span can be read as a range of the text: in bounds, not reversed,
// on character boundaries.
bool readable_range(std::string_view text, const core::DetectedSpan& span) noexcept {
  // The order test comes first so that end minus start cannot wrap in the caller. An empty range
  // passes here and is dropped later as an empty original.
  return span.start_byte <= span.end_byte && span.end_byte <= text.size() &&
         text::is_char_boundary(text, span.start_byte) && text::is_char_boundary(text, span.end_byte);
}

// Two or more words whose last word is long enough to link mentions by.
std::optional<std::string_view> linkable_surname(const std::vector<std::string_view>& words) {
  // The result is a view into the storage behind the words, so the key must outlive it. "jan maes"
  // gives "maes"; "jan li" gives nothing, and neither does a lone "maes". Length is counted in
  // characters, not bytes.
  if (words.size() < 2) return std::nullopt;
  if (text::char_count(words.back()) < kMinSurnameChars) return std::nullopt;
  return words.back();
}

}  // namespace

SessionVault::SessionVault() : SessionVault(Clock(steady_now)) {}

// Calling an empty std::function throws, so an empty clock is replaced by the steady one.
SessionVault::SessionVault(Clock clock) : clock_(clock ? std::move(clock) : Clock(steady_now)) {}

// The wipe observer, if set, fires here too, so whatever it captures must outlive the vault.
SessionVault::~SessionVault() { zeroize(); }

bool SessionVault::has_content() const noexcept {
  return !source_text_.empty() || !spans_.empty() || !placeholders_.empty();
}

void SessionVault::ingest_ai_safe(core::ScrubResult&& result, bool ocr_used, std::optional<std::uint64_t> page_count,
                                  const packs::MergedPackConfig* pack) {
  zeroize();

  const std::string_view text = result.original_text;
  std::vector<core::DetectedSpan>& spans = result.spans;

  // Indices are sorted instead of the spans, which keep the scrub result's order. With spans
  // starting at bytes 40 and 5 the order is {1, 0}: the second span is numbered first but stays
  // second in spans().
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (spans[a].start_byte != spans[b].start_byte) return spans[a].start_byte < spans[b].start_byte;
    return spans[a].end_byte < spans[b].end_byte;
  });

  for (const std::size_t i : order) {
    core::DetectedSpan& span = spans[i];
    if (!span.active || !readable_range(text, span)) continue;
    const std::string_view original =
        text::trim_white_space(text.substr(span.start_byte, span.end_byte - span.start_byte));
    if (original.empty()) continue;
    const std::string_view default_prefix = default_placeholder_prefix(span.kind);
    // Numbers run per prefix, so kinds that a pack maps to the same prefix share one sequence.
    const std::string prefix = pack != nullptr
                                   ? pack->placeholder_prefix(core::entity_kind_key(span.kind), default_prefix)
                                   : std::string(default_prefix);
    span.replacement = allocate(original, span.kind, prefix);
  }

  std::string rendered = core::tagger::render_clean_text(text, spans);
  // text is a view into result.original_text, so rendering and this copy must both happen before
  // that string is zeroed below.
  source_text_.assign(text);
  clean_text_.assign(rendered);
  zero_string(rendered);
  spans_ = std::move(spans);
  spans.clear();
  pass1_ms_ = result.pass1_ms;
  pass2_ms_ = result.pass2_ms;
  direct_count_ = result.direct_count;
  indirect_count_ = result.indirect_count;
  ocr_used_ = ocr_used;
  page_count_ = page_count;
  last_activity_ = clock_();

  zero_string(result.original_text);
  zero_string(result.clean_text);
}

// "Jan Maes" gets [PERSON_1] and registers "jan maes" and "maes", so a later "Maes" reuses it.
// "Piet Maes" then shares the surname but not the first word: "maes" is struck out and he gets
// [PERSON_2]. A bare "Maes" after that matches nobody and gets [PERSON_3].
std::string SessionVault::allocate(std::string_view original, core::EntityKind kind, const std::string& prefix) {
  const bool person = is_person_like(kind);
  const ZeroedString key_copy{alias_key(original, kind)};
  const std::string& key = key_copy.value;
  // The kind is not part of the key, so a repeated key keeps the placeholder, and thus the prefix,
  // of its first mention.
  if (const auto it = aliases_.find(key); it != aliases_.end()) return it->second;

  const std::vector<std::string_view> words = key_words(key);
  const std::optional<std::string_view> surname = person ? linkable_surname(words) : std::nullopt;

  if (surname && !ambiguous_surnames_.contains(*surname)) {
    if (const auto linked = aliases_.find(*surname); linked != aliases_.end()) {
      if (const auto entry = placeholders_.find(linked->second); entry != placeholders_.end()) {
        const ZeroedString other_key_copy{strip_honorific(entry->second.view())};
        const std::string& other_key = other_key_copy.value;
        const std::vector<std::string_view> other_words = key_words(other_key);
        // Only the first words are compared, so "Jan de Maes" still links to "Jan Maes". An
        // earlier one-word original has no first name to contradict and is linked as well.
        if (other_words.size() >= 2 && other_words.front() != words.front()) {
          // The surname belongs to two people: stop linking it at all.
          ambiguous_surnames_.emplace(*surname);
          // Full-name keys stay, so both people keep their own placeholders.
          erase_zeroed(aliases_, linked);
        } else {
          // Copied before the insertion, which may rehash the map and invalidate linked.
          std::string placeholder = linked->second;
          aliases_.emplace(key, placeholder);
          return placeholder;
        }
      }
    }
  }

  std::string placeholder = issue_placeholder(prefix, original);
  aliases_.insert_or_assign(key, placeholder);
  if (surname && !ambiguous_surnames_.contains(*surname)) {
    if (const auto linked = aliases_.find(*surname); linked == aliases_.end()) {
      aliases_.emplace(std::string(*surname), placeholder);
    } else if (linked->second != placeholder) {
      ambiguous_surnames_.emplace(*surname);
      erase_zeroed(aliases_, linked);
    }
  }
  return placeholder;
}

std::string SessionVault::issue_placeholder(const std::string& prefix, std::string_view original) {
  // A new prefix starts from a zero counter, so its first number is 1.
  const std::uint64_t number = ++prefix_counters_[prefix];
  std::string placeholder;
  // 24 covers the two brackets, the underscore and the 20 digits of the largest 64-bit number.
  placeholder.reserve(prefix.size() + 24);
  placeholder.push_back('[');
  placeholder.append(prefix);
  placeholder.push_back('_');
  placeholder.append(std::to_string(number));
  placeholder.push_back(']');
  // assign() zeroes whatever an earlier original under this text held.
  placeholders_[placeholder].assign(original);
  return placeholder;
}

std::vector<VaultEntryDto> SessionVault::entries() const {
  std::vector<VaultEntryDto> out;
  out.reserve(placeholders_.size());
  for (const auto& [placeholder, original] : placeholders_) out.push_back({placeholder, original});
  // std::string compares as unsigned bytes: "[PATIENT_10]" < "[PATIENT_1]".
  std::stable_sort(out.begin(), out.end(),
                   [](const VaultEntryDto& a, const VaultEntryDto& b) { return a.placeholder < b.placeholder; });
  return out;
}

// No placeholder is issued here; the replacements are used as the spans hold them. One typed in by
// the caller is not in placeholders_, so rehydrate() cannot restore it.
WipedBuffer SessionVault::rebuild_clean_text() {
  std::string rendered = core::tagger::render_clean_text(source_text_.view(), spans_);
  clean_text_.assign(rendered);
  zero_string(rendered);
  touch();
  return clean_text_;
}

void SessionVault::touch() {
  // An empty vault records no activity, so a touch after a wipe cannot make it expire.
  if (has_content()) last_activity_ = clock_();
}

void SessionVault::release_wiped(WipedBuffer& buffer) noexcept {
  // Zeroing comes first so the observer sees cleared bytes, and wipe() last because it gives the
  // storage up. An observer that throws ends the program, as this function is noexcept.
  buffer.clear();
  if (wipe_observer_ && buffer.data() != nullptr) wipe_observer_(buffer.data(), buffer.capacity());
  buffer.wipe();
}

void SessionVault::zeroize() noexcept {
  release_wiped(source_text_);
  release_wiped(clean_text_);
  // Swapping with a temporary frees the allocation, which clear() would keep.
  std::vector<core::DetectedSpan>().swap(spans_);
  page_count_.reset();
  ocr_used_ = false;
  pass1_ms_ = 0;
  pass2_ms_ = 0;
  direct_count_ = 0;
  indirect_count_ = 0;
  last_activity_.reset();
  // Each original is wiped while its node still exists; erase() then returns the next position.
  for (auto it = placeholders_.begin(); it != placeholders_.end(); it = placeholders_.erase(it)) {
    release_wiped(it->second);
  }
  clear_zeroed(aliases_);
  clear_zeroed(ambiguous_surnames_);
  prefix_counters_.clear();
}

}  // namespace quorvel::vault
