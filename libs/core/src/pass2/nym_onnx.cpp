/*
 * Finds personal data in text with a token classification model run through ONNX Runtime. from_dir
 * reads the label table, opens the tokenizer and session, and stores them in an Impl. detect then
 * cuts the text into byte ranges, detect_chunk encodes each one and halves it while it has too
 * many tokens, and run_encoded runs the session and hands the logits to the decoder. The offset of
 * a piece within the whole text is passed down all the way. Concurrent calls share one session, so
 * a mutex guards each run. The first error ends the whole call and drops the candidates found so
 * far.
 */
#include <quorvel/core/pass2/nym_onnx.hpp>
#include <quorvel/core/pass2/loader.hpp>

#include "pass2/model_folder.hpp"
#include "pass2/ort_session.hpp"
#include "pass2/shared_rules.hpp"
#include "pass2/token_decoding.hpp"

#include <quorvel/base/file.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>
#include <quorvel/tokenizer/tokenizer.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <map>

namespace quorvel::core::pass2 {
namespace {

// The order is the preference: first_present takes the first name that exists, so a folder holding
// both model_int8.onnx and model.onnx runs the int8 file.
constexpr std::array<std::string_view, 8> kModelFiles = {
    "model_int8.onnx",      "int8/model_int8.onnx", "onnx/model_q4.onnx", "model_q4.onnx",
    "onnx/model_fp16.onnx", "model_fp16.onnx",      "onnx/model.onnx",    "model.onnx"};

// A label id larger than this is a broken config, not a label table to allocate.
constexpr std::uint64_t kMaxLabelId = 65535;

// An optional "+", then decimal digits without overflow.
std::optional<std::uint64_t> read_label_id(std::string_view key) {
  // from_chars takes no leading plus, so one is removed here. "+7" gives 7, while "++7" and "-1"
  // are refused.
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  // The pointer check refuses trailing characters: "7a" parses as 7 but stops before the "a". A
  // number too large for 64 bits comes back as an error code.
  if (ec != std::errc{} || ptr != key.data() + key.size()) return std::nullopt;
  return value;
}

// A model's config.json is a few kilobytes; even a label table of
// kMaxLabelId entries stays far below this.
constexpr std::uint64_t kMaxConfigBytes = mebibytes(16);

// Turns the `id2label` object into a vector indexed by label id. The ids may come in any order and
// may have gaps.
std::expected<std::vector<std::string>, Pass2Error> read_label_table(const std::filesystem::path& config_path) {
  auto text = read_whole_file(config_path, kMaxConfigBytes);
  if (!text) return std::unexpected(Pass2Error::config_parse(text.error().message()));

  // The parser's own message quotes the bytes it last read: only the
  // position goes into the error.
  Json doc;
  try {
    doc = Json::parse(text->view());
  } catch (const Json::parse_error& e) {
    return std::unexpected(Pass2Error::config_parse("config.json is not valid JSON (at byte " + std::to_string(e.byte) + ")"));
  } catch (const Json::exception&) {
    return std::unexpected(Pass2Error::config_parse("config.json is not valid JSON"));
  }
  if (!doc.is_object()) return std::unexpected(Pass2Error::config_parse("config.json is not a JSON object"));
  auto it = doc.find("id2label");
  if (it == doc.end()) return std::unexpected(Pass2Error::config_parse("missing field `id2label`"));
  if (!it->is_object()) return std::unexpected(Pass2Error::config_parse("`id2label` is not an object"));

  std::map<std::uint64_t, std::string> named;
  for (const auto& [key, value] : it->items()) {
    // The type is checked before the key, so a value that is not a string fails the load even
    // under a key that would be skipped below.
    if (!value.is_string())
      return std::unexpected(Pass2Error::config_parse("`id2label` value of \"" + key + "\" is not a text"));
    auto id = read_label_id(key);
    if (!id) continue;
    // Checked before the table is sized: its length follows the largest id, so this keeps it to
    // 65536 entries at most.
    if (*id > kMaxLabelId)
      return std::unexpected(Pass2Error::config_parse("`id2label` id " + key + " is out of range"));
    // "1" and "+1" are the same id; the one visited later replaces the earlier.
    named[*id] = value.get<std::string>();
  }
  if (named.empty()) return std::unexpected(Pass2Error::config_parse("empty id2label map"));
  // The map is sorted, so its last key is the largest id. Ids 0 and 2 give a table of three, with
  // entry 1 left as "O", the usual tag for a token outside any entity.
  std::vector<std::string> table(named.rbegin()->first + 1, "O");
  for (auto& [id, name] : named) table[id] = std::move(name);
  return table;
}

// True for the second and later bytes of a UTF-8 character, whose top bits are 10. In "é" (C3 A9)
// it is false for C3 and true for A9.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::span<const std::string_view> token_model_file_names() noexcept { return kModelFiles; }

// from_dir fills this by position, so the order of the fields has to match the initialiser there.
// The session is declared after env and is therefore destroyed before it.
struct NymOnnxEngine::Impl {
  tokenizer::Tokenizer tokenizer;
  std::vector<std::string> labels;
  Pass2Config config;
  SharedOrtEnv env;
  OrtSessionHandle session;
  std::optional<std::size_t> token_limit;
  // Mutable because detection is const but still has to lock.
  mutable PoisoningMutex session_mutex;

  NeuralCandidates run_encoded(std::string_view piece, std::uint64_t offset, const tokenizer::Encoding& enc,
                               const CalendarDate& reference_date) const;
};

NymOnnxEngine::NymOnnxEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
NymOnnxEngine::~NymOnnxEngine() = default;

const std::vector<std::string>& NymOnnxEngine::labels() const noexcept { return impl_->labels; }

// All three files are looked for before any is opened, so an incomplete folder is reported as
// model_not_found and not as a parse or runtime error. The small config is read before the session
// is built.
std::expected<std::unique_ptr<NymOnnxEngine>, Pass2Error> NymOnnxEngine::from_dir(const std::filesystem::path& dir,
                                                                                  const Pass2Config& config) {
  const auto tokenizer_path = dir / "tokenizer.json";
  if (!path_exists(tokenizer_path)) return std::unexpected(Pass2Error::model_not_found(tokenizer_path.string()));
  const auto config_path = dir / "config.json";
  if (!path_exists(config_path)) return std::unexpected(Pass2Error::model_not_found(config_path.string()));
  const auto model = first_present(dir, kModelFiles);
  if (!model)
    return std::unexpected(Pass2Error::model_not_found("no .onnx model file found under " + dir.string()));

  auto labels = read_label_table(config_path);
  if (!labels) return std::unexpected(labels.error());
  auto loaded = load_model(tokenizer_path, *model, config);
  if (!loaded) return std::unexpected(std::move(loaded.error()));

  // Read before the tokenizer is moved into the Impl below. Without a value, detect_chunk never
  // splits by token count.
  const std::optional<std::size_t> token_limit = loaded->tokenizer.truncation_max_length();
  auto impl = std::unique_ptr<Impl>(new Impl{std::move(loaded->tokenizer), std::move(*labels), config,
                                             std::move(loaded->env), std::move(loaded->session),
                                             token_limit, {}});
  return std::unique_ptr<NymOnnxEngine>(new NymOnnxEngine(std::move(impl)));
}

NeuralCandidates NymOnnxEngine::detect(std::string_view text, const CalendarDate& reference_date) const {
  std::vector<RawCandidate> out;
  // A configured size below kMinChunkBytes is raised to it. The splitting in detect_chunk is not
  // bound by this minimum.
  const std::uint64_t max_bytes = std::max(impl_->config.max_chunk_bytes, nym_onnx::kMinChunkBytes);
  for (auto [start, end] : nym_onnx::split_into_pieces(text, max_bytes)) {
    auto found = detect_chunk(text.substr(start, end - start), start, reference_date);
    if (!found) return std::unexpected(std::move(found.error()));
    out.insert(out.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
  }
  return out;
}

// Calls itself on smaller pieces until each fits the token limit. This ends because a split into
// two or more pieces makes each of them shorter than the piece it came from.
NeuralCandidates NymOnnxEngine::detect_chunk(std::string_view piece, std::uint64_t offset,
                                             const CalendarDate& reference_date) const {
  // Encoded without truncation, so that the token count below shows the real length and an
  // overlong piece is noticed.
  auto enc = impl_->tokenizer.encode_untruncated(piece, true);
  if (!enc) return std::unexpected(Pass2Error::tokenizer(enc.error().message()));
  // More tokens than the model takes: scan the piece in smaller pieces
  // rather than letting anything past the limit go unread.
  if (impl_->token_limit && enc->ids.size() > *impl_->token_limit && piece.size() > 1) {
    std::vector<RawCandidate> out;
    // Half the size, rounded up: 5 bytes give a maximum of 3. A piece made of one two-byte
    // character gets a maximum of 1, but the cut moves to the end of the character and one piece
    // comes back. White space alone gives no pieces; both cases are run whole.
    const auto smaller = nym_onnx::split_into_pieces(piece, (piece.size() + 1) / 2);
    // A single character that still does not fit is run as it is.
    if (smaller.size() < 2) return impl_->run_encoded(piece, offset, *enc, reference_date);
    for (auto [start, end] : smaller) {
      // start counts from the beginning of this piece, so the offset of the piece is added. A
      // piece at 100 split at 40 passes on 140.
      auto found = detect_chunk(piece.substr(start, end - start), offset + start, reference_date);
      if (!found) return found;
      out.insert(out.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
    }
    return out;
  }
  return impl_->run_encoded(piece, offset, *enc, reference_date);
}

NeuralCandidates NymOnnxEngine::Impl::run_encoded(std::string_view piece, std::uint64_t offset,
                                                  const tokenizer::Encoding& enc,
                                                  const CalendarDate& reference_date) const {
  const std::size_t n = enc.ids.size();
  if (n == 0) return std::vector<RawCandidate>{};
  // The tensors built below point into these two vectors, which must stay alive and unchanged
  // until the run is over.
  std::vector<std::int64_t> ids(enc.ids.begin(), enc.ids.end());
  std::vector<std::int64_t> mask(enc.attention_mask.begin(), enc.attention_mask.end());
  const std::int64_t len = static_cast<std::int64_t>(n);
  const InputTensor inputs[] = {int64_input("input_ids", ids, {1, len}), int64_input("attention_mask", mask, {1, len})};
  auto prepared = prepare_inputs(inputs);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  // Held until return, so decoding happens under the lock too. An exception from the run or the
  // decoder poisons the mutex, while a returned error does not.
  auto guard = session_mutex.lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  auto output = run_first_output(session, *prepared);
  if (!output) return std::unexpected(std::move(output.error()));
  // The last dimension is the number of scores per token. An output without dimensions falls back
  // to the size of the label table.
  const std::int64_t last = output->shape.empty() ? static_cast<std::int64_t>(labels.size()) : output->shape.back();
  const std::size_t L = last > 0 ? static_cast<std::size_t>(last) : 0;
  // Dividing avoids the overflow that n * L could have. With 5 tokens and 9 labels, 45 floats pass
  // (45 / 9 = 5) and 40 fail (40 / 9 = 4). A zero or negative last dimension ends up here as L ==
  // 0.
  if (L == 0 || output->count / L < n)
    return std::unexpected(Pass2Error::onnx_runtime("unexpected logits shape " + shape_text(output->shape)));
  // A view into memory owned by output, so decoding has to finish before output goes out of scope.
  const nym_onnx::TokenLogits tokens{enc.offsets, std::span<const float>(output->data, n * L), L};
  return nym_onnx::decode_token_labels(piece, offset, tokens, labels, config.threshold, reference_date);
}

namespace {

std::span<const std::string_view> nym_threshold_keys(EntityKind kind) {
  // Static, because the returned span points at these arrays after the function has ended.
  static constexpr std::string_view kPerson[] = {"person", "student name"};
  static constexpr std::string_view kDossier[] = {"dossier_id", "student id"};
  static constexpr std::string_view kOrganization[] = {"organization", "school name"};
  static constexpr std::string_view kClinicalDate[] = {"clinical_date"};
  switch (kind) {
    case EntityKind::PatientName:
    case EntityKind::DoctorName:
    case EntityKind::PersonName: return kPerson;
    case EntityKind::DossierId: return kDossier;
    case EntityKind::Employer:
    case EntityKind::Organization: return kOrganization;
    case EntityKind::ClinicalDate: return kClinicalDate;
    default: return shared_threshold_keys(kind);
  }
}

}  // namespace

// Pack rules are applied once, to the joined candidates of all pieces. With a null pack the result
// is that of detect.
NeuralCandidates NymOnnxEngine::detect_with_pack(std::string_view text, const CalendarDate& reference_date,
                                                 const packs::MergedPackConfig* pack) const {
  auto found = detect(text, reference_date);
  if (found && pack) apply_pack_rules(*found, *pack, nym_threshold_keys);
  return found;
}

namespace nym_onnx {

// The qualified name matters: a plain parse_loose_date would find this function again and recurse
// without end.
std::optional<CalendarDate> parse_loose_date(std::string_view text) { return pass2::parse_loose_date(text); }

// Returns half-open byte ranges that cover the text in order, with no gap or overlap. Text of
// white space alone gives none. With a maximum of 4, "ab cd efgh" becomes (0,3), (3,6) and (6,10):
// the first two cuts follow a space and the last range takes the rest.
std::vector<std::pair<std::uint64_t, std::uint64_t>> split_into_pieces(std::string_view text,
                                                                       std::uint64_t max_chunk_bytes) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
  if (text::trim_white_space(text).empty()) return pieces;
  const std::uint64_t length = text.size();
  const std::uint64_t max = max_chunk_bytes < 1 ? 1 : max_chunk_bytes;
  if (length <= max) {
    pieces.emplace_back(0, length);
    return pieces;
  }
  std::uint64_t start = 0;
  while (start < length) {
    std::uint64_t end = start + max;
    std::uint64_t cut = length;
    if (end < length) {
      while (end < length && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
      // If moving past continuation bytes reached the end of the text, cut keeps its value of
      // length and the rest becomes the last piece. In valid UTF-8 that move adds at most three
      // bytes to the maximum.
      if (end < length) {
        const std::string_view window = text.substr(start, end - start);
        const std::uint64_t w = window.size();
        const std::size_t blank_line = window.rfind("\n\n");
        const std::size_t line_end = window.rfind('\n');
        // A blank line is used only in the last quarter of the window, from byte 75 of 100 on, so
        // that pieces do not get too short. An earlier one loses to the last line end.
        if (blank_line != std::string_view::npos && blank_line >= (3 * w) / 4) {
          cut = start + blank_line + 2;
        } else if (line_end != std::string_view::npos && line_end > 0) {
          cut = start + line_end + 1;
        } else {
          cut = end;
          for (std::size_t p = w; p > 0;) {
            const auto d = text::decode_utf8_before(window, p);
            p -= d.size;
            // White space at the very start of the window is no place to cut, as the piece would
            // hold nothing else. Without a better place the cut stays at end.
            if (p == 0) break;
            if (text::is_white_space(d.cp)) {
              cut = start + p + d.size;
              break;
            }
          }
        }
      }
    }
    pieces.emplace_back(start, cut);
    start = cut;
  }
  return pieces;
}

}  // namespace nym_onnx
}  // namespace quorvel::core::pass2
