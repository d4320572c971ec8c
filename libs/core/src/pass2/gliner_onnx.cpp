/*
 * Finds personal data with a GLiNER span model run through ONNX Runtime. The text is split into
 * words and the words into overlapping windows; each window becomes one prompt of labels followed
 * by words, and the model scores spans of up to twelve words against the labels. A span whose best
 * score reaches the threshold becomes a candidate with byte offsets into the whole text. The
 * detect methods all end in detect_word_chunk, which holds the session mutex while it runs the
 * model; detect_with_pack also takes labels and rules from the pack.
 */
#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/loader.hpp>

#include "pass2/model_folder.hpp"
#include "pass2/ort_session.hpp"
#include "pass2/shared_rules.hpp"

#include <quorvel/core/dates.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/tokenizer/tokenizer.hpp>

#include <array>
#include <cmath>
#include <iterator>

namespace quorvel::core::pass2 {
namespace {

// These ids are written into the prompt as plain numbers, not looked up in tokenizer.json, so they
// must agree with the tokenizer and model that from_dir loads.
constexpr std::int64_t kStartToken = 1;
constexpr std::int64_t kEndToken = 2;
constexpr std::int64_t kEmptyWordToken = 3;
constexpr std::int64_t kLabelToken = 250103;
constexpr std::int64_t kTextToken = 250104;
// Both the span tensors and the logits are indexed as word * kMaxSpanWidth + width, so this value
// has to match the span width the model works with.
constexpr std::size_t kMaxSpanWidth = 12;
constexpr std::size_t kWindowWords = 140;
// Neighbouring windows share 140 - 110 = 30 words. A span of up to 12 words cut by the end of one
// window therefore lies whole in the next; with fewer than 11 shared words some spans would fit in
// neither.
constexpr std::size_t kWindowStride = 110;

constexpr std::array<std::string_view, 4> kModelFiles = {"onnx/model_q8w.onnx", "model_q8w.onnx", "onnx/model.onnx",
                                                         "model.onnx"};

// Keeps words joined by a hyphen, underscore or apostrophe together and makes any other visible
// character a word of its own: "Jean-Pierre's," gives "Jean-Pierre's" and ",".
constinit const text::LazyRegex word_split_re{R"(\w+(?:[-_']\w+)*|\S)"};

struct LabelRow {
  std::string_view label;
  EntityKind kind;  // Employer for "organization": settled by the hospital markers
  RiskTier risk;
};

// The labels whose spans can become candidates. The comparison is exact, including case, and
// detect_word_chunk drops a span whose best label has no row here, so a new pack label needs a row
// too.
constexpr LabelRow kLabelMap[] = {
    {"person", EntityKind::PersonName, RiskTier::Direct},
    {"organization", EntityKind::Employer, RiskTier::Indirect},
    {"location", EntityKind::Municipality, RiskTier::Indirect},
    {"address", EntityKind::Address, RiskTier::Direct},
    {"street address", EntityKind::Address, RiskTier::Direct},
    {"phone number", EntityKind::Phone, RiskTier::Direct},
    {"email", EntityKind::Email, RiskTier::Direct},
    {"date of birth", EntityKind::DobAge, RiskTier::Indirect},
    {"medical record number", EntityKind::DossierId, RiskTier::Direct},
    {"bank account number", EntityKind::Iban, RiskTier::Direct},
    {"student name", EntityKind::StudentName, RiskTier::Direct},
    {"parent or guardian name", EntityKind::GuardianName, RiskTier::Direct},
    {"teacher name", EntityKind::TeacherName, RiskTier::Direct},
    {"school name", EntityKind::SchoolName, RiskTier::Indirect},
    {"student id", EntityKind::StudentId, RiskTier::Direct},
};

const LabelRow* find_label(std::string_view label) {
  for (const LabelRow& row : kLabelMap) {
    if (row.label == label) return &row;
  }
  return nullptr;
}

// Names the pack thresholds that apply to a kind, the specific name before the general one:
// StudentName gives "student name", then "person". The arrays are static because the returned span
// does not own them.
std::span<const std::string_view> gliner_threshold_keys(EntityKind kind) {
  static constexpr std::string_view kPerson[] = {"person"};
  static constexpr std::string_view kDossier[] = {"dossier_id"};
  static constexpr std::string_view kOrganization[] = {"organization"};
  static constexpr std::string_view kStudent[] = {"student name", "person"};
  static constexpr std::string_view kGuardian[] = {"parent or guardian name", "person"};
  static constexpr std::string_view kTeacher[] = {"teacher name", "person"};
  static constexpr std::string_view kSchool[] = {"school name", "organization"};
  static constexpr std::string_view kStudentId[] = {"student id", "dossier_id"};
  switch (kind) {
    case EntityKind::PersonName: return kPerson;
    case EntityKind::DossierId: return kDossier;
    case EntityKind::Employer:
    case EntityKind::Organization: return kOrganization;
    case EntityKind::StudentName: return kStudent;
    case EntityKind::GuardianName: return kGuardian;
    case EntityKind::TeacherName: return kTeacher;
    case EntityKind::SchoolName: return kSchool;
    case EntityKind::StudentId: return kStudentId;
    default: return shared_threshold_keys(kind);
  }
}

}  // namespace

std::span<const std::string_view> gliner_model_file_names() noexcept { return kModelFiles; }

struct GlinerOnnxEngine::Impl {
  tokenizer::Tokenizer tokenizer;
  Pass2Config config;
  SharedOrtEnv env;
  // Declared after env so that it is destroyed first, as members go in reverse order. The braced
  // initialiser in from_dir relies on the same order.
  OrtSessionHandle session;
  // Mutable because the const detect methods lock it. Locking can fail, and detect_word_chunk
  // hands that error to its caller.
  mutable PoisoningMutex session_mutex;

  // Encodes a single label or word. Nothing is cut off here, so the length of the prompt is
  // bounded only through the number of words in a window.
  std::expected<std::vector<std::uint32_t>, Pass2Error> ids_of(std::string_view s) const {
    auto enc = tokenizer.encode_untruncated(s, false);
    if (!enc) return std::unexpected(Pass2Error::tokenizer(enc.error().message()));
    return std::move(enc->ids);
  }
};

GlinerOnnxEngine::GlinerOnnxEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
GlinerOnnxEngine::~GlinerOnnxEngine() = default;

const std::vector<std::string>& GlinerOnnxEngine::default_labels() {
  static const std::vector<std::string> labels = {"person",        "organization",          "location",
                                                  "address",       "phone number",          "email",
                                                  "date of birth", "medical record number", "bank account number"};
  return labels;
}

std::expected<std::unique_ptr<GlinerOnnxEngine>, Pass2Error> GlinerOnnxEngine::from_dir(
    const std::filesystem::path& dir, const Pass2Config& config) {
  const auto tokenizer_path = dir / "tokenizer.json";
  if (!path_exists(tokenizer_path)) return std::unexpected(Pass2Error::model_not_found(tokenizer_path.string()));
  const auto model = first_present(dir, kModelFiles);
  if (!model)
    return std::unexpected(Pass2Error::model_not_found("no GLiNER .onnx model found under " + dir.string()));
  auto loaded = load_model(tokenizer_path, *model, config);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  auto impl = std::unique_ptr<Impl>(
      new Impl{std::move(loaded->tokenizer), config, std::move(loaded->env), std::move(loaded->session), {}});
  return std::unique_ptr<GlinerOnnxEngine>(new GlinerOnnxEngine(std::move(impl)));
}

NeuralCandidates GlinerOnnxEngine::detect(std::string_view text, const CalendarDate& reference_date) const {
  return detect_with_labels(text, reference_date, default_labels(), impl_->config.threshold);
}

// Runs the windows in text order and joins their candidates. A span inside the overlap of two
// windows can be reported by both, and nothing is merged here. The first window that fails ends
// the call with its error, and earlier results are dropped.
NeuralCandidates GlinerOnnxEngine::detect_with_labels(std::string_view text, const CalendarDate& reference_date,
                                                      const std::vector<std::string>& labels, float threshold) const {
  if (text::trim_white_space(text).empty()) return std::vector<RawCandidate>{};
  const text::Subject subject(text);
  auto matches = word_split_re->find_all(subject);
  if (!matches) return std::unexpected(Pass2Error::tokenizer("cannot split the text into words: " + matches.error().message()));
  std::vector<Word> words;
  words.reserve(matches->size());
  // Offsets are relative to the whole text, so candidates of later windows need no shifting.
  for (const auto& m : *matches) words.push_back({m.start(), m.end(), text.substr(m.start(), m.end() - m.start())});

  std::vector<RawCandidate> out;
  for (auto [first, last] : gliner_onnx::word_windows(words.size())) {
    auto found = detect_word_chunk(text, std::span<const Word>(words).subspan(first, last - first), reference_date,
                                   labels, threshold);
    if (!found) return found;
    out.insert(out.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
  }
  return out;
}

NeuralCandidates GlinerOnnxEngine::detect_word_chunk(std::string_view text, std::span<const Word> words,
                                                     const CalendarDate& reference_date,
                                                     const std::vector<std::string>& labels, float threshold) const {
  const std::size_t n = words.size();
  if (n == 0) return std::vector<RawCandidate>{};

  std::vector<std::int64_t> ids = {kStartToken};
  // With two labels the prompt reads: start, label mark, ids of the first label, label mark, ids
  // of the second, text mark, word ids, end. The label order also fixes the order of the scores in
  // each logits row.
  for (const std::string& label : labels) {
    ids.push_back(kLabelToken);
    auto label_ids = impl_->ids_of(label);
    if (!label_ids) return std::unexpected(std::move(label_ids.error()));
    ids.insert(ids.end(), label_ids->begin(), label_ids->end());
  }
  ids.push_back(kTextToken);
  // Holds 0 for the tokens of the labels and marks, the word's number counted from 1 at its first
  // token, and 0 at its further tokens. A word of three tokens followed by a word of one adds 1,
  // 0, 0, 2.
  std::vector<std::int64_t> words_mask(ids.size(), 0);
  for (std::size_t k = 0; k < n; ++k) {
    auto word_ids = impl_->ids_of(words[k].text);
    if (!word_ids) return std::unexpected(std::move(word_ids.error()));
    words_mask.push_back(static_cast<std::int64_t>(k + 1));
    // A word that encodes to nothing still gets one token; otherwise its mask entry would have no
    // matching id and the two tensors would differ in length.
    if (word_ids->empty()) {
      ids.push_back(kEmptyWordToken);
    } else {
      ids.insert(ids.end(), word_ids->begin(), word_ids->end());
      words_mask.resize(ids.size(), 0);
    }
  }
  ids.push_back(kEndToken);
  words_mask.push_back(0);
  std::vector<std::int64_t> attention(ids.size(), 1);
  std::vector<std::int64_t> lengths = {static_cast<std::int64_t>(n)};
  std::vector<std::int64_t> span_idx;
  std::vector<std::uint8_t> span_mask;
  span_idx.reserve(n * kMaxSpanWidth * 2);
  span_mask.reserve(n * kMaxSpanWidth);
  // Each word gets exactly twelve slots, even near the end of the window. Slots that would run
  // past the last word point at that word and are masked out: with n = 2, word 0 yields (0,0),
  // (0,1), then ten masked (0,1).
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t w = 0; w < kMaxSpanWidth; ++w) {
      const bool real = i + w < n;
      span_idx.push_back(static_cast<std::int64_t>(i));
      span_idx.push_back(static_cast<std::int64_t>(real ? i + w : n - 1));
      span_mask.push_back(real ? 1 : 0);
    }
  }

  const std::int64_t L = static_cast<std::int64_t>(ids.size());
  const std::int64_t spans = static_cast<std::int64_t>(n * kMaxSpanWidth);
  const InputTensor inputs[] = {
      int64_input("input_ids", ids, {1, L}),           int64_input("attention_mask", attention, {1, L}),
      int64_input("words_mask", words_mask, {1, L}),   int64_input("text_lengths", lengths, {1, 1}),
      int64_input("span_idx", span_idx, {1, spans, 2}), bool_input("span_mask", span_mask, {1, spans})};
  auto prepared = prepare_inputs(inputs);
  if (!prepared) return std::unexpected(std::move(prepared.error()));

  // Taken only after tokenising and input preparation, so that concurrent calls wait for the model
  // run alone. The guard lives until the function returns, so the logits are also read under the
  // lock.
  auto guard = impl_->session_mutex.lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  auto output = run_first_output(impl_->session, *prepared);
  if (!output) return std::unexpected(std::move(output.error()));
  const std::size_t C = labels.size();
  // The loops below index the raw output without further checks, so it must hold n * 12 * C
  // floats; 10 words and 9 labels need 1080. An empty label list ends here as an error.
  if (C == 0 || output->count < n * kMaxSpanWidth * C)
    return std::unexpected(Pass2Error::onnx_runtime("unexpected GLiNER logits shape " + shape_text(output->shape)));

  std::vector<RawCandidate> out;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t w = 0; w < kMaxSpanWidth && i + w < n; ++w) {
      float best = 0.0f;
      std::optional<std::size_t> best_label;
      // Scores are laid out by word, then width, then label. For i = 2, w = 1 and C = 9 the row
      // starts at (24 + 1) * 9 = 225.
      const float* row = output->data + (i * kMaxSpanWidth + w) * C;
      for (std::size_t k = 0; k < C; ++k) {
        // The sigmoid rates each label independently, so a logit of 0 gives 0.5. Only the best
        // label counts, the earlier one on a tie.
        const float p = 1.0f / (1.0f + std::exp(-row[k]));
        if (p > best) {
          best = p;
          best_label = k;
        }
      }
      // A score equal to the threshold is kept. best_label stays empty when no score exceeds 0,
      // for instance with NaN logits.
      if (!best_label || best < threshold) continue;
      const LabelRow* mapped = find_label(labels[*best_label]);
      if (!mapped) continue;
      const std::uint64_t start = words[i].start;
      const std::uint64_t end = words[i + w].end;
      const std::string_view surface = text.substr(start, end - start);
      RawCandidate c;
      c.kind = mapped->label == "organization" ? organization_kind(surface) : mapped->kind;
      c.risk = mapped->risk;
      if (c.kind == EntityKind::DobAge) {
        // A birth date that cannot be parsed remains a candidate, only without an age bracket as
        // replacement.
        if (auto date = parse_loose_date(surface)) c.replacement = format_age_bracket(*date, reference_date);
      }
      c.start = start;
      c.end = end;
      c.confidence = best;
      c.source = SpanSource::Pass2;
      out.push_back(std::move(c));
    }
  }
  return out;
}

// Only the "school" pack with labels replaces the default labels, but the pack rules run on the
// candidates for any pack that is given.
NeuralCandidates GlinerOnnxEngine::detect_with_pack(std::string_view text, const CalendarDate& reference_date,
                                                    const packs::MergedPackConfig* pack) const {
  float threshold = impl_->config.threshold;
  std::vector<std::string> school_labels;
  const bool school = pack && pack->pack_id == "school" && !pack->ner_labels.empty();
  if (school) {
    for (const auto& [label, value] : pack->ner_labels) {
      school_labels.push_back(label);
      // The model runs with the lowest threshold in play, so that candidates of a more lenient
      // label reach the pack rules: 0.5 in the configuration with labels at 0.4 and 0.7 gives 0.4.
      // NaN entries leave it unchanged.
      if (!std::isnan(value) && value < threshold) threshold = value;
    }
  }
  auto found = detect_with_labels(text, reference_date, school ? school_labels : default_labels(), threshold);
  if (found && pack) apply_pack_rules(*found, *pack, gliner_threshold_keys);
  return found;
}

namespace gliner_onnx {

std::optional<CalendarDate> parse_loose_date(std::string_view text) { return pass2::parse_loose_date(text); }

// Returns half-open word ranges that cover the text: 300 words give [0, 140), [110, 250) and [220,
// 300). The loop stops at the first window that reaches the end, so no window is empty or lies
// wholly inside the one before.
std::vector<std::pair<std::size_t, std::size_t>> word_windows(std::size_t word_count) {
  std::vector<std::pair<std::size_t, std::size_t>> windows;
  if (word_count == 0) return windows;
  if (word_count <= kWindowWords) {
    windows.emplace_back(0, word_count);
    return windows;
  }
  for (std::size_t start = 0;; start += kWindowStride) {
    const std::size_t end = std::min(start + kWindowWords, word_count);
    windows.emplace_back(start, end);
    if (end >= word_count) break;
  }
  return windows;
}

}  // namespace gliner_onnx
}  // namespace quorvel::core::pass2
