// The tokenizer of the transformer models: reads a Hugging Face style
// "tokenizer.json" and turns a UTF-8 text into token ids, an attention mask
// and, for each token, the byte range of the original text it came from.
//
//   auto tok = quorvel::tokenizer::Tokenizer::from_file(dir / "tokenizer.json");
//   if (!tok) return fail(tok.error().message());
//   auto enc = tok->encode(text, /*add_special_tokens=*/true);
//   // enc->ids[i], enc->attention_mask[i], enc->offsets[i] = {start, end}
//
// Offsets are byte offsets into the text given to `encode`, end exclusive;
// a special token added by the post-processor (or padding) has (0, 0).
// `encode` applies the truncation and padding sections of the file;
// `encode_untruncated` ignores both (callers that cut the text themselves).
//
// A file that uses a normalizer, pre-tokenizer, model or post-processor this
// reader does not implement is refused at load with a message naming it: an
// encoding that silently differs from the model's training would be worse
// than no encoding. So is a file past the reader's limits: Sequences nested
// more than 8 deep, truncation or padding lengths above 2^20 tokens; and an
// encoding whose normalizers would grow the text past 64 times its length
// (or 16 MiB more) fails. A loaded Tokenizer is immutable; `encode` may run on
// several threads at once. Error messages never contain the encoded text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::tokenizer {

struct TokenizerError {
  std::string detail;

  [[nodiscard]] const std::string& message() const noexcept { return detail; }
};

struct Encoding {
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> attention_mask;
  std::vector<std::pair<std::size_t, std::size_t>> offsets;
};

// The largest tokenizer.json read: the largest vocabularies in use take
// some 35 MB, and the parsed document needs several times the file's size.
inline constexpr std::uint64_t kMaxTokenizerFileBytes = std::uint64_t{64} << 20;

class Tokenizer {
 public:
  // Only a regular file of at most kMaxTokenizerFileBytes is read: "cannot
  // read PATH", with the reason when it is not a regular file or too large.
  static std::expected<Tokenizer, TokenizerError> from_file(const std::filesystem::path& path);
  static std::expected<Tokenizer, TokenizerError> from_json(std::string_view json);

  std::expected<Encoding, TokenizerError> encode(std::string_view text,
                                                 bool add_special_tokens) const;
  std::expected<Encoding, TokenizerError> encode_untruncated(std::string_view text,
                                                             bool add_special_tokens) const;

  // Added tokens first, then the model's vocabulary (as the reference does).
  std::optional<std::uint32_t> token_to_id(std::string_view token) const;
  std::optional<std::string> id_to_token(std::uint32_t id) const;
  // Ids of the added tokens flagged "special", in file order.
  std::vector<std::uint32_t> special_token_ids() const;
  // The max_length of the file's truncation section, when it has one.
  std::optional<std::size_t> truncation_max_length() const;

  struct Impl;

 private:
  explicit Tokenizer(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace quorvel::tokenizer
