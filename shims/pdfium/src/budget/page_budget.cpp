/*
 * Computes an upper estimate of what drawing one page would cost, in draws, content bytes and
 * decoded image bytes, and refuses the page when a total passes its limit. A Walker scans the
 * page's content operators and annotation appearances, measures every form, glyph procedure or
 * image it reaches, stores that cost, and adds the stored cost again at each further draw. Checks
 * throw Refused from any depth, and Walker::run turns it into the reason given to the caller.
 * Image sizes come from the dictionary and, for JPEG, JPEG 2000 and JBIG2, also from the codec
 * headers. Separately, count_pages_up_to counts the pages of a document's tree without following
 * loops.
 */
#include "page_budget.hpp"

#include "image_headers.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace quorvel::pdfbudget {
namespace {

// Codec headers are looked for in this much decoded data at most; JBIG2
// segments are walked over the whole stream, which must fit this.
constexpr std::size_t kCodecHeadLimit = std::size_t{16} << 20;
// Larger than the head limit because JBIG2 sizes may sit in any segment: data cut off here is
// refused, while a cut JPEG or JPEG 2000 stream still passes if its header was found.
constexpr std::size_t kJbig2DataLimit = std::size_t{64} << 20;
// All the codec data one page's check may read.
constexpr std::uint64_t kPageCodecReadLimit = std::uint64_t{256} << 20;

// Ends the walk from any depth. It does not derive from std::exception, so the general handler in
// Walker::run cannot replace its reason with the generic one.
struct Refused {
  std::string reason;
};

// Sums and products stick at UINT64_MAX instead of wrapping, so a huge count can never turn into a
// small one that passes check(). The test subtracts first because a + b itself could wrap.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// The zero test also keeps the division below from dividing by zero.
std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// What drawing something once costs, with everything it draws in turn. The three totals have
// separate limits, so a page of many tiny forms and a page with one huge image are both caught.
struct Cost {
  std::uint64_t draws = 0;
  std::uint64_t content = 0;
  std::uint64_t image_bytes = 0;
};

// Rounds down: 3,500,000 bytes read as 3 MiB.
std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A total equal to its limit still passes; only more than the limit is refused.
void check(const Cost& c) {
  if (c.draws > kMaxPageDraws) {
    throw Refused{"page draws forms, patterns and images more than " + std::to_string(kMaxPageDraws) +
                  " times (each counted as often as it is drawn)"};
  }
  if (c.content > kMaxPageContentBytes) {
    throw Refused{"page content is more than " + mib(kMaxPageContentBytes) +
                  " (each stream counted as often as it is drawn)"};
  }
  if (c.image_bytes > kMaxPageImageBytes) {
    throw Refused{"page images decode to more than " + mib(kMaxPageImageBytes) +
                  " (each image counted as often as it is drawn)"};
  }
}

// Adds `c` as if drawn `times` times, without repeating the walk. A glyph cost of 2 draws and 300
// content bytes shown 5 times adds 10 draws and 1500 bytes. Checking after each addition ends the
// walk at the first one that goes over.
void add(Cost& into, const Cost& c, std::uint64_t times = 1) {
  into.draws = add_sat(into.draws, mul_sat(c.draws, times));
  into.content = add_sat(into.content, mul_sat(c.content, times));
  into.image_bytes = add_sat(into.image_bytes, mul_sat(c.image_bytes, times));
  check(into);
}

// Document bytes: zeroed before every release, growth included.
class WipedBytes {
 public:
  WipedBytes() = default;
  // No copies, so the bytes held here have one owner that wipes them.
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { wipe(); }
  void append(const void* data, std::size_t n) {
    // Growth is done by hand because std::string would free its old buffer without zeroing it. The
    // contents go to the bigger buffer first, then the old one is wiped, and after the swap
    // `bigger` frees only zeroes.
    if (bytes_.size() + n > bytes_.capacity()) {
      std::string bigger;
      // At least doubling keeps many small appends, such as push_back, from copying the whole
      // content each time.
      bigger.reserve(std::max(bytes_.capacity() * 2, bytes_.size() + n));
      bigger.append(bytes_);
      wipe();
      bytes_.swap(bigger);
    }
    bytes_.append(static_cast<const char*>(data), n);
  }
  void push_back(char c) { append(&c, 1); }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t> span() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }
  char* data() { return bytes_.data(); }

 private:
  // Zeroes the whole capacity, not just size(), and must come before clear(), which only resets
  // the length.
  void wipe() {
    if (bytes_.capacity() > 0) explicit_bzero(bytes_.data(), bytes_.capacity());
    bytes_.clear();
  }
  std::string bytes_;
};

// Thrown by Collector to end a decoding early. It carries no result: the collector's own flags
// tell whether the limit was hit or enough had arrived.
struct Stop : std::runtime_error {
  Stop() : std::runtime_error("enough data") {}
};

// Decoded bytes into a WipedBytes, up to `limit`; `enough` (tried as the data
// doubles) ends the decoding early. qpdf catches what the pipeline throws and
// reports the stream as not fully decoded, which is what stopping means here.
class Collector final : public Pipeline {
 public:
  Collector(WipedBytes& out, std::size_t limit, std::function<bool(std::span<const std::uint8_t>)> enough = {})
      : Pipeline("collector", nullptr), out_(out), limit_(limit), enough_(std::move(enough)) {}
  void write(unsigned char const* data, size_t len) override {
    // A filter may still write, for example while flushing, after the first Stop. Throwing again
    // keeps that data out of `out_`.
    if (full_ || done_) throw Stop();
    // Written as a subtraction so that a large `len` cannot overflow; `out_` starts empty and
    // never grows past `limit_`. Data of exactly `limit_` bytes is not full: it takes one more
    // byte to set the flag.
    if (len > limit_ - out_.size()) {
      out_.append(data, limit_ - out_.size());
      full_ = true;
      throw Stop();
    }
    out_.append(data, len);
    if (enough_ && out_.size() >= next_probe_) {
      // Each probe parses from the start again, so the distance doubles to keep the total work in
      // proportion to the data: a probe at 5000 bytes puts the next at 10000. Data shorter than
      // the first probe point is never probed, which is why image_bytes reads the header itself
      // afterwards.
      next_probe_ = out_.size() * 2;
      if (enough_(out_.span())) {
        done_ = true;
        throw Stop();
      }
    }
  }
  void finish() override {}
  [[nodiscard]] bool full() const { return full_; }

 private:
  WipedBytes& out_;
  std::size_t limit_;
  std::function<bool(std::span<const std::uint8_t>)> enough_;
  std::size_t next_probe_ = 4096;
  bool full_ = false;
  bool done_ = false;
};

// Evens out entries that PDF allows as one value or an array, such as /Contents and /Filter. Null
// gives an empty list, but nulls inside an array stay, so /DecodeParms entries keep the same index
// as their filters.
std::vector<QPDFObjectHandle> as_list(QPDFObjectHandle value) {
  std::vector<QPDFObjectHandle> out;
  if (value.isArray()) {
    for (int i = 0; i < value.getArrayNItems(); ++i) out.push_back(value.getArrayItem(i));
  } else if (!value.isNull()) {
    out.push_back(value);
  }
  return out;
}

std::string filter_name(QPDFObjectHandle f) {
  if (!f.isName()) return {};
  const std::string n = f.getName();
  // Inline images may abbreviate.
  if (n == "/AHx") return "/ASCIIHexDecode";
  if (n == "/A85") return "/ASCII85Decode";
  if (n == "/LZW") return "/LZWDecode";
  if (n == "/Fl") return "/FlateDecode";
  if (n == "/RL") return "/RunLengthDecode";
  if (n == "/CCF") return "/CCITTFaxDecode";
  if (n == "/DCT") return "/DCTDecode";
  return n;
}

// A real is cut towards zero, so 2.9 gives 2. Anything that is not a number, a missing key
// included, gives `fallback`.
std::int64_t int_of(QPDFObjectHandle v, std::int64_t fallback) {
  if (v.isInteger()) return v.getIntValue();
  if (v.isReal()) return static_cast<std::int64_t>(v.getNumericValue());
  return fallback;
}

std::string pixels_text(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + " × " + std::to_string(h); }

// The side limit is needed beside the pixel limit: an image 1 pixel wide and enormously high can
// have few pixels and still be refused. `what` opens the message and tells which of the declared
// sizes failed.
void check_size(std::uint64_t w, std::uint64_t h, const char* what) {
  if (w > kMaxImageSide || h > kMaxImageSide || mul_sat(w, h) > kMaxImagePixels) {
    throw Refused{std::string(what) + " of " + pixels_text(w, h) + " pixels is over the limit of " +
                  std::to_string(kMaxImagePixels / 1'000'000) + " million pixels or " + std::to_string(kMaxImageSide) +
                  " pixels a side"};
  }
}

// An image as its dictionary and data describe it.
struct ImageParts {
  QPDFObjectHandle dict;  // with full or abbreviated keys
  // Lets key_of accept the short keys, which are valid only in inline images.
  bool inline_image = false;
  std::function<void(Pipeline&)> pipe_raw;  // the undecoded data
};

// Measures one page. The maps remember finished costs, so something drawn a thousand times is
// walked once for each setting that can change its cost. All of its state, the read totals
// included, belongs to a single page, so a Walker must not be reused for another.
class Walker {
 public:
  // Gives nullopt when the page fits, otherwise the reason. Errors raised while reading the page
  // also refuse it, since its cost is then unknown.
  std::optional<std::string> run(QPDFObjectHandle page) {
    try {
      Cost total;
      // getAttribute also finds resources inherited from the page tree; `false` asks qpdf not to
      // copy a shared dictionary, so the document is left as it is.
      QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
      walk_page_content(page.getKey("/Contents"), resources, total);
      walk_annotations(page.getKey("/Annots"), total);
      return std::nullopt;
    } catch (const Refused& refused) {
      return refused.reason;
    } catch (const std::exception&) {
      return std::string("page structure could not be read to check its size");
    }
  }

 private:
  using Key = std::tuple<int, int, std::int64_t, std::int64_t>;

  // The Type 3 font text is shown in: each glyph shown runs one of its glyph
  // procedures, counted at the costliest of them. id 0: any other font.
  struct Font {
    // Part of the form key too, because the same form costs more when its text is shown in an
    // expensive Type 3 font.
    std::int64_t id = 0;
    Cost glyph;
  };
  // Inside a glyph procedure the font is the one being measured; text shown
  // in it would make a glyph's cost depend on itself.
  static constexpr std::int64_t kFontBeingMeasured = INT64_MIN + 1;

  // The page's streams join into one content (an operator may take its
  // operands from the stream before); each listing counts.
  void walk_page_content(QPDFObjectHandle contents, QPDFObjectHandle resources, Cost& total) {
    std::vector<QPDFObjectHandle> streams;
    for (auto& s : as_list(contents))
      if (s.isStream()) streams.push_back(s);
    std::map<QPDFObjGen, std::unique_ptr<WipedBytes>> decoded;
    for (auto& s : streams) {
      // A stream listed several times is decoded once but paid for at each listing: 100 bytes
      // listed 3 times cost 303, with the newline added after each. All of this is checked before
      // the joined copy is built.
      auto& slot = decoded[s.getObjGen()];
      if (!slot) slot = decode(s);
      add(total, Cost{0, slot->size() + 1, 0});
    }
    WipedBytes joined;
    for (auto& s : streams) {
      const auto& part = *decoded[s.getObjGen()];
      joined.append(part.view().data(), part.size());
      // Keeps the last token of one stream from merging with the first of the next.
      joined.push_back('\n');
    }
    // Wipes and frees the separate parts before the scan, which needs only the joined copy.
    decoded.clear();
    scan(joined, resources, 1, total, Font{});
  }

  // Only normal appearances (/N) are counted. They get no outer resources, so names in an
  // appearance without its own /Resources resolve to nothing.
  void walk_annotations(QPDFObjectHandle annots, Cost& total) {
    for (auto& annot : as_list(annots)) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (!ap.isDictionary()) continue;
      QPDFObjectHandle normal = ap.getKey("/N");
      if (normal.isStream()) {
        add(total, form_cost(normal, QPDFObjectHandle::newNull(), 1));
      } else if (normal.isDictionary()) {
        // A dictionary holds one appearance for each state, such as on and off. All of them are
        // added, whichever is current, so the result is an upper bound.
        for (auto& [state, stream] : normal.getDictAsMap())
          if (stream.isStream()) add(total, form_cost(stream, QPDFObjectHandle::newNull(), 1));
      }
    }
  }

  // Decodes a content stream within what is left of the page's content limit. This total counts
  // real decoding work, apart from Cost::content, which counts repeated draws; it bounds the work
  // even before any cost is added.
  std::unique_ptr<WipedBytes> decode(QPDFObjectHandle stream) {
    auto out = std::make_unique<WipedBytes>();
    const std::uint64_t room = kMaxPageContentBytes - std::min(decoded_total_, kMaxPageContentBytes);
    // The one extra byte is what shows an excess. With 10 bytes of room up to 11 are kept, and 11
    // push the total over the limit, while exactly 10 pass.
    Collector sink(*out, static_cast<std::size_t>(room) + 1);
    // A stream that does not decode gives what came out of it, as Poppler reads it.
    stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
    decoded_total_ = add_sat(decoded_total_, out->size());
    // A cost that is certain to fail, used to throw the same content message as an ordinary
    // overrun.
    if (sink.full() || decoded_total_ > kMaxPageContentBytes) check(Cost{0, UINT64_MAX, 0});
    return out;
  }

  // A number for a resource dictionary, used in the form key. No dictionary gives 0, indirect ones
  // are positive (object 5, generation 0 gives 327681), and direct ones are -1, -2 and so on in
  // the order first met, so the three kinds cannot collide.
  std::int64_t context_id(QPDFObjectHandle resources) {
    if (!resources.isDictionary()) return 0;
    if (resources.isIndirect()) return (std::int64_t{resources.getObjectID()} << 16) + resources.getGeneration() + 1;
    for (std::size_t i = 0; i < direct_contexts_.size(); ++i)
      if (direct_contexts_[i].isSameObjectAs(resources)) return -static_cast<std::int64_t>(i) - 1;
    // Holding the handle keeps the object alive, so its identity, and with it the number, stays
    // valid for the whole walk.
    direct_contexts_.push_back(resources);
    return -static_cast<std::int64_t>(direct_contexts_.size());
  }

  // A form (or tiling pattern, or glyph procedure) drawn once, everything it
  // draws included. A form shows text in the font current where it is drawn.
  Cost form_cost(QPDFObjectHandle form, QPDFObjectHandle outer_resources, unsigned depth) {
    return form_cost(form, outer_resources, depth, Font{});
  }
  // Costs multiply up through the nesting without repeated walks. If A has 100 content bytes and
  // draws B, with 10 bytes, three times, then A costs 4 draws and 130 bytes, and a page drawing A
  // twice adds 8 draws and 260 bytes.
  Cost form_cost(QPDFObjectHandle form, QPDFObjectHandle outer_resources, unsigned depth, const Font& font) {
    QPDFObjectHandle own = form.getDict().getKey("/Resources");
    QPDFObjectHandle resources = own.isDictionary() ? own : outer_resources;
    const QPDFObjGen id = form.getObjGen();
    // The outer resources matter only to a form without its own, so a form that has them is stored
    // once under INT64_MIN, whoever draws it. That value is never given by context_id.
    const Key key{id.getObj(), id.getGen(), own.isDictionary() ? INT64_MIN : context_id(outer_resources), font.id};
    if (auto it = forms_.find(key); it != forms_.end()) return it->second;
    // Keyed by object alone, so a form that reaches itself again under other resources or another
    // font is still caught. Without this the recursion would go on until the depth limit and
    // report the wrong reason.
    if (active_.count(id)) throw Refused{"page has forms or glyphs that draw themselves"};
    if (depth > kMaxFormNesting)
      throw Refused{"page nests forms more than " + std::to_string(kMaxFormNesting) + " deep"};
    // Must precede scan(), which may come back to this form, and be undone after it, so that a
    // second draw side by side is not taken for a loop. When scan() throws, the whole walk ends
    // and the leftover entry does not matter.
    active_.insert(id);
    auto content = decode(form);
    // The form itself is one draw, plus its own content; scan() then adds what it draws.
    Cost cost{1, content->size(), 0};
    check(cost);
    scan(*content, resources, depth + 1, cost, font);
    active_.erase(id);
    forms_.emplace(key, cost);
    return cost;
  }

  // Gives the default Font, with id 0, for anything but a Type 3 font, and text shown in that
  // costs nothing extra. A Type 3 font has every glyph procedure measured when it is first
  // selected, even if no text follows.
  Font type3_font(QPDFObjectHandle font, QPDFObjectHandle resources, unsigned depth) {
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) return {};
    const std::int64_t id = font_id(font);
    if (auto it = fonts_.find(id); it != fonts_.end()) return it->second;
    QPDFObjectHandle own = font.getKey("/Resources");
    QPDFObjectHandle glyph_resources = own.isDictionary() ? own : resources;
    Font out{id, {}};
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (procs.isDictionary()) {
      for (auto& [name, proc] : procs.getDictAsMap()) {
        if (!proc.isStream()) continue;
        // The font is stored only after all its procedures are measured. A procedure that selects
        // its own font therefore comes back to one still in `active_` and is refused instead of
        // recursing.
        const Cost c = form_cost(proc, glyph_resources, depth, Font{kFontBeingMeasured, {}});
        // The largest value is taken for each field alone, possibly from different glyphs: costs
        // of 1 draw and 500 bytes, and of 3 draws and 20 bytes, give 3 draws and 500 bytes. No
        // single glyph can cost more than that.
        out.glyph.draws = std::max(out.glyph.draws, c.draws);
        out.glyph.content = std::max(out.glyph.content, c.content);
        out.glyph.image_bytes = std::max(out.glyph.image_bytes, c.image_bytes);
      }
    }
    fonts_.emplace(id, out);
    return out;
  }

  // Indirect fonts by object number, direct ones by identity (never 0).
  std::int64_t font_id(QPDFObjectHandle font) {
    if (font.isIndirect()) return (std::int64_t{font.getObjectID()} << 16) + font.getGeneration() + 1;
    for (std::size_t i = 0; i < direct_fonts_.size(); ++i)
      if (direct_fonts_[i].isSameObjectAs(font)) return -static_cast<std::int64_t>(i) - 1;
    direct_fonts_.push_back(font);
    return -static_cast<std::int64_t>(direct_fonts_.size());
  }

  // Reads tokens instead of running a full interpreter, following only what affects cost: the
  // current font, the names and strings before an operator, and inline images. Finds are added to
  // `cost`, which is checked at each addition. `depth` is the level of whatever this content
  // draws, 1 for the page itself.
  void scan(WipedBytes& content, QPDFObjectHandle resources, unsigned depth, Cost& cost, Font font) {
    // The buffer and input source only point into `content`, so it must not grow or go away during
    // the scan.
    Buffer buffer(reinterpret_cast<unsigned char*>(content.data()), content.size());  // not copied
    auto input = std::make_shared<BufferInputSource>("content", &buffer, false);
    QPDFTokenizer tokenizer;
    // Makes the end of the data an ordinary token, which is how the loop ends.
    tokenizer.allowEOF();
    std::string last_name;
    bool in_inline_dict = false;
    std::string inline_dict;
    std::vector<Font> saved_fonts;  // q … Q restores the font
    std::uint64_t shown_bytes = 0;  // the string operands of the next operator
    for (;;) {
      // `true` makes malformed tokens come back as tokens instead of errors, so damaged content is
      // scanned to its end.
      QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true, 0);
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) return;
      if (in_inline_dict) {
        // ID ends the dictionary and is followed by binary data. The tokenizer must be told so
        // before the next read, or it would take the image bytes for operators.
        if (type == QPDFTokenizer::tt_word && token.getValue() == "ID") {
          in_inline_dict = false;
          tokenizer.expectInlineImage(input);
          QPDFTokenizer::Token data = tokenizer.readToken(input, "content", true, 0);
          inline_image(inline_dict, data.getValue(), resources, cost);
        } else {
          // Raw text, not the decoded value, because inline_image parses it again as PDF syntax.
          // The space keeps neighbouring tokens apart.
          inline_dict += token.getRawValue();
          inline_dict += ' ';
        }
        continue;
      }
      if (type == QPDFTokenizer::tt_name) {
        // The name is kept with its slash, as qpdf writes dictionary keys. Numbers do not reset
        // it, so in "/F1 12 Tf" it is still there at Tf.
        last_name = token.getValue();
        continue;
      }
      // Counts decoded bytes over all strings of the operator: "[(AB) -20 (C)] TJ" gives 3.
      if (type == QPDFTokenizer::tt_string) shown_bytes = add_sat(shown_bytes, token.getValue().size());
      if (type != QPDFTokenizer::tt_word) continue;
      const std::string& op = token.getValue();
      // A Type 3 font's glyphs are one byte each.
      if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && font.id != 0) {
        // An empty string draws no glyph and is let through.
        if (font.id == kFontBeingMeasured && shown_bytes > 0) throw Refused{"page has Type 3 glyphs that show text in their own font"};
        add(cost, font.glyph, shown_bytes);
      }
      // Operands belong to one operator only; strings left over from another must not be charged
      // to the next text operator.
      shown_bytes = 0;
      if (op == "q") {
        saved_fonts.push_back(font);
      } else if (op == "Q") {
        // A Q without its q is ignored and the font stays as it is.
        if (!saved_fonts.empty()) {
          font = saved_fonts.back();
          saved_fonts.pop_back();
        }
      } else if (op == "Tf" && !last_name.empty()) {
        font = type3_font(resource(resources, "/Font", last_name), resources, depth);
      } else if (op == "BI") {
        in_inline_dict = true;
        inline_dict.clear();
      } else if (op == "Do" && !last_name.empty()) {
        // The current font goes along, since a form may show text without selecting a font.
        xobject(resource(resources, "/XObject", last_name), resources, depth, cost, font);
      } else if ((op == "scn" || op == "SCN") && !last_name.empty()) {
        QPDFObjectHandle pattern = resource(resources, "/Pattern", last_name);
        // Type 1 is a tiling pattern, whose cell is content to be run like a form. It is measured
        // with no outer resources and no current font.
        if (pattern.isStream() && int_of(pattern.getDict().getKey("/PatternType"), 0) == 1) {
          add(cost, form_cost(pattern, QPDFObjectHandle::newNull(), depth));
        }
      }
      // Keeps an operator that lacks its name from picking up the name given to an earlier one.
      last_name.clear();
    }
  }

  // Gives null when the resources, the category or the name is missing, and the callers then count
  // nothing.
  static QPDFObjectHandle resource(QPDFObjectHandle resources, const char* category, const std::string& name) {
    if (!resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle group = resources.getKey(category);
    return group.isDictionary() ? group.getKey(name) : QPDFObjectHandle::newNull();
  }

  void xobject(QPDFObjectHandle xobject, QPDFObjectHandle resources, unsigned depth, Cost& cost, const Font& font) {
    if (!xobject.isStream()) return;
    QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
    if (subtype.isNameAndEquals("/Form")) {
      add(cost, form_cost(xobject, resources, depth, font));
    } else if (subtype.isNameAndEquals("/Image")) {
      add(cost, image_cost(xobject));
    }
  }

  // Stored by object alone, since an image XObject's colour space is looked up without the page's
  // resources and its cost is the same wherever it is drawn.
  Cost image_cost(QPDFObjectHandle image) {
    const QPDFObjGen id = image.getObjGen();
    if (auto it = images_.find(id); it != images_.end()) return it->second;
    // qpdf_dl_none passes on the data with its filters still applied, as read_codec_data removes
    // the wrapping ones itself.
    ImageParts parts{image.getDict(), false,
                     [image](Pipeline& p) mutable { image.pipeStreamData(&p, 0, qpdf_dl_none, true, false); }};
    Cost cost{1, 0, image_bytes(parts, QPDFObjectHandle::newNull())};
    // A soft mask and a stencil mask are images decoded with it.
    for (const char* key : {"/SMask", "/Mask"}) {
      QPDFObjectHandle mask = image.getDict().getKey(key);
      // /Mask can also be a colour range array, which has no data of its own. Masks of masks are
      // not followed, so masks naming each other cannot loop.
      if (!mask.isStream() || mask.getObjGen() == id) continue;
      ImageParts mask_parts{mask.getDict(), false,
                            [mask](Pipeline& p) mutable { mask.pipeStreamData(&p, 0, qpdf_dl_none, true, false); }};
      cost.image_bytes = add_sat(cost.image_bytes, image_bytes(mask_parts, QPDFObjectHandle::newNull()));
    }
    images_.emplace(id, cost);
    return cost;
  }

  // The collected keys are wrapped as a dictionary and parsed. Unlike an image XObject, an inline
  // image may name a colour space from the resources, so they are passed on.
  void inline_image(const std::string& dict_text, const std::string& data, QPDFObjectHandle resources, Cost& cost) {
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< " + dict_text + " >>", "inline image");
    if (!dict.isDictionary()) return;
    ImageParts parts{dict, true, [&data](Pipeline& p) {
                       p.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
                       p.finish();
                     }};
    add(cost, Cost{1, 0, image_bytes(parts, resources)});
  }

  static QPDFObjectHandle key_of(ImageParts& parts, const char* full, const char* abbreviated) {
    QPDFObjectHandle v = parts.dict.getKey(full);
    if (v.isNull() && parts.inline_image) v = parts.dict.getKey(abbreviated);
    return v;
  }

  // Samples in a pixel. Whatever is not recognised counts as 4. In [/DeviceN [/Cyan /Magenta] ...]
  // the length of the name list gives 2, and an indexed space has 1, the index itself.
  unsigned components(QPDFObjectHandle cs, QPDFObjectHandle resources, int depth = 0) {
    // Ends the lookup for colour spaces whose names refer to each other in a circle.
    if (depth > 4) return 4;
    if (cs.isName()) {
      const std::string n = cs.getName();
      if (n == "/DeviceGray" || n == "/G" || n == "/CalGray" || n == "/Indexed" || n == "/I") return 1;
      if (n == "/DeviceRGB" || n == "/RGB" || n == "/CalRGB" || n == "/Lab") return 3;
      if (n == "/DeviceCMYK" || n == "/CMYK") return 4;
      QPDFObjectHandle named = resource(resources, "/ColorSpace", n);
      return named.isNull() ? 4 : components(named, resources, depth + 1);
    }
    if (cs.isArray() && cs.getArrayNItems() > 0) {
      QPDFObjectHandle family = cs.getArrayItem(0);
      if (family.isNameAndEquals("/ICCBased") && cs.getArrayNItems() > 1 && cs.getArrayItem(1).isStream()) {
        return static_cast<unsigned>(
            std::clamp<std::int64_t>(int_of(cs.getArrayItem(1).getDict().getKey("/N"), 4), 1, 32));
      }
      if (family.isNameAndEquals("/DeviceN") && cs.getArrayNItems() > 1 && cs.getArrayItem(1).isArray()) {
        return static_cast<unsigned>(std::clamp(cs.getArrayItem(1).getArrayNItems(), 1, 32));
      }
      if (family.isNameAndEquals("/Indexed") || family.isNameAndEquals("/I") || family.isNameAndEquals("/Separation")) {
        return 1;
      }
      // For families such as [/CalRGB ...] the first item alone decides, so it goes through the
      // name branch.
      return components(family, resources, depth + 1);
    }
    return 4;
  }

  // The decoded size of one image, refusing it when it is past the pixel
  // limit by any size it declares.
  std::uint64_t image_bytes(ImageParts& parts, QPDFObjectHandle resources) {
    const std::int64_t w = int_of(key_of(parts, "/Width", "/W"), 0);
    const std::int64_t h = int_of(key_of(parts, "/Height", "/H"), 0);
    if (w <= 0 || h <= 0) return 0;  // not drawn: the renderer refuses it
    check_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), "image");
    const bool mask = key_of(parts, "/ImageMask", "/IM").isBool() && key_of(parts, "/ImageMask", "/IM").getBoolValue();
    const std::int64_t bpc =
        mask ? 1 : std::clamp<std::int64_t>(int_of(key_of(parts, "/BitsPerComponent", "/BPC"), 8), 1, 16);
    const unsigned comps = mask ? 1 : components(key_of(parts, "/ColorSpace", "/CS"), resources);
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, so 5 rows
    // take 10.
    const std::uint64_t row =
        (mul_sat(mul_sat(static_cast<std::uint64_t>(w), comps), static_cast<std::uint64_t>(bpc)) + 7) / 8;
    std::uint64_t bytes = mul_sat(row, static_cast<std::uint64_t>(h));

    std::vector<QPDFObjectHandle> filters = as_list(key_of(parts, "/Filter", "/F"));
    std::vector<QPDFObjectHandle> parms = as_list(key_of(parts, "/DecodeParms", "/DP"));
    // Checked for every filter, wrapping ones included, before any data is decoded with them.
    for (auto& p : parms) check_parameters(p);
    if (filters.empty()) return bytes;
    // Filters are listed in the order they are undone, so the last one yields the pixels. Without
    // one of these three codecs there are no coded sizes to read and the dictionary's size stands.
    const std::string codec = filter_name(filters.back());
    if (codec != "/DCTDecode" && codec != "/JPXDecode" && codec != "/JBIG2Decode") return bytes;

    filters.pop_back();
    // With the codec popped, filters.size() is its old index. For two filters it is 1, so parms[1]
    // belongs to the codec, and the resize below leaves only those of the wrapping filters.
    QPDFObjectHandle codec_parms = parms.size() > filters.size() ? parms[filters.size()] : QPDFObjectHandle::newNull();
    parms.resize(std::min(parms.size(), filters.size()));
    const bool jbig2 = codec == "/JBIG2Decode";
    WipedBytes data;
    std::function<bool(std::span<const std::uint8_t>)> enough;
    // Stops reading as soon as the header can be parsed, so a large photo is not read whole. JBIG2
    // leaves `enough` empty because all its segments are needed.
    if (codec == "/DCTDecode") enough = [](std::span<const std::uint8_t> d) { return jpeg_size(d).has_value(); };
    if (codec == "/JPXDecode") enough = [](std::span<const std::uint8_t> d) { return jpx_size(d).has_value(); };
    const bool full = read_codec_data(parts, filters, parms, jbig2 ? kJbig2DataLimit : kCodecHeadLimit, enough, data);

    const char* unreadable = "image data could not be checked for its size";
    if (codec == "/DCTDecode") {
      const auto size = jpeg_size(data.span());
      if (!size) throw Refused{unreadable};
      check_size(size->width, size->height, "JPEG image");
      // One byte a sample: 100 × 50 pixels with 3 components give 15000. The larger of this and
      // the dictionary's figure counts, so understating either does not lower the cost.
      return std::max(bytes, mul_sat(mul_sat(size->width, size->height), std::max<std::uint64_t>(size->components, 1)));
    }
    if (codec == "/JPXDecode") {
      const auto size = jpx_size(data.span());
      if (!size) throw Refused{unreadable};
      check_size(size->width, size->height, "JPEG 2000 image");
      const std::uint64_t samples =
          mul_sat(mul_sat(size->width, size->height), std::max<std::uint64_t>(size->components, 1));
      // Counted at four bytes a sample, so the same 100 × 50 pixels with 3 components give 60000.
      return std::max(bytes, mul_sat(samples, 4));
    }
    // JBIG2: the whole stream, and the global segments it refers to.
    if (full) throw Refused{unreadable};
    auto sizes = jbig2_sizes(data.span());
    if (!sizes) throw Refused{unreadable};
    if (codec_parms.isDictionary()) {
      QPDFObjectHandle globals = codec_parms.getKey("/JBIG2Globals");
      if (globals.isStream()) {
        WipedBytes global_data;
        Collector sink(global_data, kJbig2DataLimit);
        globals.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
        // Shared segments draw on the same per-page reading total as the image's own data.
        codec_read_ = add_sat(codec_read_, global_data.size());
        auto more = jbig2_sizes(global_data.span());
        if (sink.full() || !more) throw Refused{unreadable};
        sizes->insert(sizes->end(), more->begin(), more->end());
      }
    }
    std::uint64_t bits = 0;
    for (const CodedSize& s : *sizes) {
      check_size(s.width, s.height, "JBIG2 image");
      // Every bitmap is added, one bit a pixel, since a page and its regions are separate bitmaps.
      // A page and a region of 1000 × 800 each make 1,600,000 bits, or 200,000 bytes.
      bits = add_sat(bits, mul_sat(s.width, s.height));
    }
    return std::max(bytes, bits / 8);
  }

  // Fax and predictor rows are allocated from /Columns (and fax pages from /Rows).
  static void check_parameters(QPDFObjectHandle parms) {
    if (!parms.isDictionary()) return;
    // Missing values count as 1, so only what the dictionary states can cause a refusal.
    const std::int64_t columns = int_of(parms.getKey("/Columns"), 1);
    const std::int64_t rows = int_of(parms.getKey("/Rows"), 1);
    const std::int64_t colours = int_of(parms.getKey("/Colors"), 1);
    if (columns < 0 || rows < 0 || colours < 1 || colours > 32)
      throw Refused{"image decoding parameters are out of range"};
    check_size(static_cast<std::uint64_t>(columns), static_cast<std::uint64_t>(rows), "image");
  }

  // The codec's data: the stream's own bytes, or what its earlier filters
  // (an ASCII or Flate wrapping) decode to. True when `limit` cut it short.
  bool read_codec_data(ImageParts& parts, std::vector<QPDFObjectHandle>& filters, std::vector<QPDFObjectHandle>& parms,
                       std::size_t limit, std::function<bool(std::span<const std::uint8_t>)> enough, WipedBytes& out) {
    if (codec_read_ > kPageCodecReadLimit) throw Refused{"image data could not be checked for its size"};
    // Cuts the limit to what the page may still read, plus one byte. Reading that byte takes
    // `codec_read_` past the page limit, so the next image is refused above; that test also keeps
    // this subtraction from wrapping.
    limit = static_cast<std::size_t>(std::min<std::uint64_t>(limit, kPageCodecReadLimit - codec_read_ + 1));
    Collector sink(out, limit, std::move(enough));
    if (filters.empty()) {
      // An inline image writes straight into the collector with no qpdf stream in between, so Stop
      // arrives here and must be caught; it only means that reading ended early.
      try {
        parts.pipe_raw(sink);
      } catch (const Stop&) {
      }
    } else {
      // Give the wrapping filters alone to qpdf, on a stream of its own.
      WipedBytes raw;
      Collector raw_sink(raw, std::size_t{1} << 30);
      try {
        parts.pipe_raw(raw_sink);
      } catch (const Stop&) {
      }
      // A stream needs a document to own it, and a separate one leaves the user's document
      // unchanged. Its messages are discarded, since damaged image data would otherwise produce
      // warnings.
      QPDF scratch;
      auto logger = QPDFLogger::create();
      logger->setInfo(logger->discard());
      logger->setWarn(logger->discard());
      logger->setError(logger->discard());
      scratch.setLogger(logger);
      scratch.setSuppressWarnings(true);
      scratch.emptyPDF();
      QPDFObjectHandle names = QPDFObjectHandle::newArray();
      QPDFObjectHandle parameters = QPDFObjectHandle::newArray();
      for (std::size_t i = 0; i < filters.size(); ++i) {
        names.appendItem(QPDFObjectHandle::newName(filter_name(filters[i])));
        // Objects of one document cannot be put into another, so the parameters are carried over
        // as text and parsed anew. A null holds the place of missing ones, keeping the two arrays
        // in step.
        parameters.appendItem(i < parms.size() && parms[i].isDictionary()
                                  ? QPDFObjectHandle::parse(parms[i].unparseResolved())
                                  : QPDFObjectHandle::newNull());
      }
      QPDFObjectHandle wrapped = QPDFObjectHandle::newStream(&scratch);
      wrapped.replaceStreamData(std::string(raw.view()), names, parameters);
      wrapped.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
    }
    codec_read_ = add_sat(codec_read_, out.size());
    return sink.full();
  }

  std::map<Key, Cost> forms_;
  std::map<QPDFObjGen, Cost> images_;
  std::map<std::int64_t, Font> fonts_;
  std::vector<QPDFObjectHandle> direct_fonts_;
  // Forms and glyph procedures being measured right now, from the page down to the current one.
  std::set<QPDFObjGen> active_;
  std::vector<QPDFObjectHandle> direct_contexts_;
  std::uint64_t decoded_total_ = 0;
  std::uint64_t codec_read_ = 0;
};

}  // namespace

std::optional<std::string> page_over_budget(QPDFObjectHandle page) { return Walker().run(page); }

// Exact up to `limit`; any larger count comes back as limit + 1. A tree without a usable root
// gives 0.
std::uint64_t count_pages_up_to(QPDF& pdf, std::uint64_t limit) {
  // Each node of the tree is visited as often as the tree lists it (a node
  // listed twice gives its pages twice); a node inside its own subtree is a
  // loop and is not entered again.
  const std::uint64_t max_visits = mul_sat(limit, 16) + 1024;
  // A node whose children are being visited. Keeping these in a vector instead of recursing means
  // a very deep tree cannot exhaust the call stack.
  struct Frame {
    QPDFObjectHandle kids;
    int next = 0;
    QPDFObjGen id;
  };
  std::vector<Frame> path;
  std::set<QPDFObjGen> on_path;
  std::uint64_t pages = 0, visits = 0;
  auto enter = [&](QPDFObjectHandle node) {
    if (!node.isDictionary()) return;
    // Bounds the work on trees that list many nodes but few pages: a limit of 100 allows 2624
    // visits. Going past it is reported as too many pages, which also ends the loop below.
    if (++visits > max_visits) {
      pages = limit + 1;
      return;
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    // A dictionary without a /Kids array counts as one page, whatever its /Type says.
    if (!kids.isArray()) {
      ++pages;
      return;
    }
    const QPDFObjGen id = node.getObjGen();
    // Only indirect nodes can be reached from inside themselves, so direct ones need no entry in
    // the set.
    if (id.isIndirect() && on_path.count(id)) return;
    if (id.isIndirect()) on_path.insert(id);
    path.push_back({kids, 0, id});
  };
  enter(pdf.getRoot().getKey("/Pages"));
  while (!path.empty() && pages <= limit) {
    Frame& top = path.back();
    if (top.next >= top.kids.getArrayNItems()) {
      // Removed on leaving, so the node can be entered again elsewhere: one with 3 pages listed
      // twice counts 6.
      if (top.id.isIndirect()) on_path.erase(top.id);
      path.pop_back();
      continue;
    }
    // The index moves on before enter(), which may grow `path` and leave `top` dangling; `top`
    // must not be used after that call.
    QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
    enter(kid);
  }
  return std::min(pages, limit + 1);
}

}  // namespace quorvel::pdfbudget
