/*
 * Builds an Aho-Corasick automaton from the terms and runs it over a text. The constructor maps
 * bytes to classes, grows a trie, completes its transitions breadth-first and flattens the
 * outputs. scan() then needs one table lookup per byte and checks boundaries only where some term
 * ends.
 */
#include "term_scanner.hpp"

#include <quorvel/base/panic.hpp>

#include <deque>

namespace quorvel::packs::detect_internal {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

TermScanner::TermScanner(std::span<const std::string_view> terms) : terms_(terms.begin(), terms.end()) {
  for (std::string_view term : terms_) {
    if (term.empty()) panic("built-in detection terms must not be empty");
    for (char c : term) {
      auto& cls = byte_class_[static_cast<unsigned char>(c)];
      // Classes count up from 1 in order of first appearance: "ab" and "ba" give a = 1, b = 2 and
      // a count of 3. The count must be final before next_ is laid out, because it is the row
      // width.
      if (cls == 0) cls = static_cast<std::uint8_t>(class_count_++);
    }
  }

  // The trie, with kNone where a state has no edge yet.
  std::vector<std::vector<std::uint32_t>> own_outputs(1);
  next_.assign(class_count_, kNone);
  for (std::uint32_t index = 0; index < terms_.size(); ++index) {
    std::uint32_t state = 0;
    for (char c : terms_[index]) {
      const std::size_t edge = state * class_count_ + byte_class_[static_cast<unsigned char>(c)];
      if (next_[edge] == kNone) {
        const auto fresh = static_cast<std::uint32_t>(own_outputs.size());
        next_[edge] = fresh;
        own_outputs.emplace_back();
        // Adds the row of the new state. This can move the storage, which is why edge is an index
        // and not a reference.
        next_.resize(next_.size() + class_count_, kNone);
      }
      state = next_[edge];
    }
    own_outputs[state].push_back(index);
  }

  // Breadth-first: failure links, the complete transition table, and each
  // state's outputs merged with those of its failure state.
  const std::size_t states = own_outputs.size();
  std::vector<std::uint32_t> fail(states, 0);
  std::vector<std::vector<std::uint32_t>> merged(states);
  std::deque<std::uint32_t> queue;
  // The root row must be complete before the queue is processed, because via_fail reads it.
  for (std::size_t c = 0; c < class_count_; ++c) {
    std::uint32_t& target = next_[c];
    if (target == kNone) {
      target = 0;
    } else {
      fail[target] = 0;
      queue.push_back(target);
    }
  }
  merged[0] = own_outputs[0];
  while (!queue.empty()) {
    const std::uint32_t state = queue.front();
    queue.pop_front();
    merged[state] = own_outputs[state];
    // The failure state is shallower and was dequeued earlier, so its outputs and its row are
    // already complete.
    const auto& inherited = merged[fail[state]];
    merged[state].insert(merged[state].end(), inherited.begin(), inherited.end());
    for (std::size_t c = 0; c < class_count_; ++c) {
      std::uint32_t& target = next_[state * class_count_ + c];
      const std::uint32_t via_fail = next_[fail[state] * class_count_ + c];
      if (target == kNone) {
        // Borrowing this edge spares scan() from following failure links. With terms "ab" and
        // "bc", the state "ab" has no c edge and takes the one of "b", which leads to "bc".
        target = via_fail;
      } else {
        fail[target] = via_fail;
        queue.push_back(target);
      }
    }
  }

  output_begin_.reserve(states + 1);
  for (const auto& out : merged) {
    output_begin_.push_back(static_cast<std::uint32_t>(outputs_.size()));
    outputs_.insert(outputs_.end(), out.begin(), out.end());
  }
  output_begin_.push_back(static_cast<std::uint32_t>(outputs_.size()));
}

std::vector<bool> TermScanner::scan(std::string_view text) const {
  std::vector<bool> found(terms_.size(), false);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < n; ++i) {
    state = next_[state * class_count_ + byte_class_[bytes[i]]];
    const std::uint32_t begin = output_begin_[state];
    const std::uint32_t end = output_begin_[state + 1];
    if (begin == end) continue;
    // The byte after is the same for all terms ending here; the byte before depends on each term's
    // length.
    const bool clear_after = i + 1 == n || !is_ascii_alnum(bytes[i + 1]);
    if (!clear_after) continue;
    for (std::uint32_t k = begin; k < end; ++k) {
      const std::uint32_t index = outputs_[k];
      if (found[index]) continue;
      // In "a lease" the term ends at i = 6, so it starts at 6 + 1 - 5 = 2.
      const std::size_t start = i + 1 - terms_[index].size();
      if (start == 0 || !is_ascii_alnum(bytes[start - 1])) found[index] = true;
    }
  }
  return found;
}

}  // namespace quorvel::packs::detect_internal
