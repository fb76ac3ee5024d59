#include "solin/mode/backup_file.h"

#include "solin/gzip.h"
#include "solin/local/shop_db.h"

#include <istream>
#include <memory>
#include <streambuf>
#include <unordered_set>

namespace tavrin::backup_file {

namespace {

const char* const kNotBackup = "This is not a Tavrin Solin backup.";
const char* const kTooLong = "The backup holds a text longer than any shop's.";
const char* const kTooLarge = "The backup holds a part larger than any shop's.";
const char* const kRepeated = "The backup names the same key twice in one place.";
const char* const kTooMany = "The backup holds more collections than any shop's.";
constexpr qsizetype kBlock = 256 * 1024;

// The inflated text as a stream for the parser, a block at a time. It measures each text as the blocks arrive, so
// that an over-long one is refused before the parser has gathered it, counts the bytes the parser has taken, and
// copies what the parser reads between two marks (a document as it stands in the file).
class Text : public std::streambuf {
 public:
  Text(QByteArrayView file, std::int64_t largest) : gzip_(file, largest), block_(std::size_t(kBlock), '\0') {}

  // The bytes the parser has taken.
  std::int64_t taken() const { return before_ + (gptr() - eback()); }
  // Copies from the byte the parser took last (a map's opening brace) on, until `endCopy`.
  void startCopy() {
    copying_ = true;
    copy_.clear();
    copy_.push_back(gptr()[-1]);
    from_ = gptr();
  }
  // What was copied, up to the byte the parser took last.
  std::string endCopy() {
    copy_.append(from_, std::size_t(gptr() - from_));
    copying_ = false;
    return std::move(copy_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (copying_) {
      copy_.append(from_, std::size_t(egptr() - from_));
      if (std::int64_t(copy_.size()) > kLargestPart) throw ShopFormatError(kTooLarge);
    }
    before_ += egptr() - eback();
    char* block = block_.data();
    const qsizetype got = gzip_.read(block, kBlock);
    measure(block, got);
    setg(block, block, block + got);
    from_ = block;
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*block);
  }

 private:
  // The length of the text under way (a string or a number) or of what stands between two texts, refused past the
  // longest: the parser gathers each of them whole (what stands between texts for its error messages).
  void measure(const char* p, qsizetype n) {
    const char* end = p + n;
    while (p < end) {
      if (inString_) {
        const char* start = p;
        while (p < end && (escaped_ || (*p != '"' && *p != '\\'))) {
          escaped_ = false;
          ++p;
        }
        run_ += p - start;
        if (run_ > kLongestText) throw ShopFormatError(kTooLong);
        if (p < end) {
          // The closing quote ends the text; a backslash is part of it.
          if (*p == '"') {
            inString_ = false;
            run_ = 0;
          } else {
            escaped_ = true;
            ++run_;
          }
          ++p;
        }
      } else {
        const char c = *p++;
        const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
        if (c == '"') {
          inString_ = true;
          inNumber_ = false;
          run_ = 0;
        } else if (numeric && !inNumber_ && (c == '-' || (c >= '0' && c <= '9'))) {
          inNumber_ = true;
          run_ = 1;
        } else {
          inNumber_ = inNumber_ && numeric;
          ++run_;
        }
      }
      if (run_ > kLongestText) throw ShopFormatError(kTooLong);
    }
  }

  gzip::Reader gzip_;
  std::string block_;
  std::int64_t before_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool inNumber_ = false;
  std::int64_t run_ = 0;
  bool copying_ = false;
  std::string copy_;
  const char* from_ = nullptr;
};

// Where a value stands in a backup.
enum class Spot {
  other,        // outside what a restore reads
  top,          // the file's map
  format,       // its "format"
  photos,       // its "photos" list
  photo,        // an entry of that list
  photoField,   // an entry's "name" or "sha256"
  shop,         // the file's "shop"
  shopFormat,   // the shop's "format"
  meta,         // the shop's "meta"
  metaValue,    // one value of the meta
  collections,  // the shop's "collections"
  collection,   // one collection's list
  document,     // one document of it
  documentId,   // a document's "_id"
  inside,       // deeper inside a document, a photograph's entry or a meta value
};

struct Frame {
  Spot spot = Spot::other;
  Spot next = Spot::other;  // what the next value in it is: set by each key of a map, once for a list
  // The keys of a map seen so far (their hashes), where keys may not repeat.
  std::unique_ptr<std::unordered_set<std::size_t>> keys;
  unsigned known = 0;  // the file's and the shop's keys seen, one bit per spot
  std::string key;     // the current key, where the value needs it (a meta key, a collection's name)
};

class Reader : public nlohmann::json_sax<Json> {
 public:
  Reader(QByteArrayView file, std::int64_t largest, const DocumentSink* sink)
      : text_(file, largest), sink_(sink) {}

  void run() {
    std::istream in(&text_);
    if (!Json::sax_parse(in, this)) throw ShopFormatError(kNotBackup);
  }

  Checked checked;

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(v)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool key(string_t& k) override;
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool importing() const { return sink_ != nullptr; }
  // Where the value that starts now stands.
  Spot spotOfNext() const { return frames_.empty() ? Spot::top : frames_.back().next; }
  // Every event: the part under way may not pass its bound.
  void step() {
    if (partFrom_ >= 0 && text_.taken() - partFrom_ > kLargestPart) throw ShopFormatError(kTooLarge);
  }
  void startPart() { partFrom_ = text_.taken() - 1; }
  void endPart() { partFrom_ = -1; }
  bool scalar(Json v);
  bool open(bool object);
  bool close();
  // A key a restore reads in the file's or the shop's map comes once.
  static void once(Frame& f, Spot spot) {
    if (spot == Spot::other) return;
    const unsigned bit = 1u << unsigned(spot);
    if (f.known & bit) throw ShopFormatError(kRepeated);
    f.known |= bit;
  }

  Text text_;
  const DocumentSink* sink_;
  std::vector<Frame> frames_;
  std::int64_t partFrom_ = -1;
  int collections_ = 0;
  // The document or photograph's entry being read.
  std::optional<Json> id_;
  bool idUnusable_ = false;
  Photo photo_;
  bool photoUnusable_ = false;
};

bool Reader::key(string_t& k) {
  step();
  Frame& f = frames_.back();
  if (f.keys && !f.keys->insert(std::hash<std::string_view>{}(k)).second) throw ShopFormatError(kRepeated);
  switch (f.spot) {
    case Spot::top:
      f.next = k == "format" ? Spot::format : k == "photos" ? Spot::photos : k == "shop" ? Spot::shop : Spot::other;
      once(f, f.next);
      break;
    case Spot::shop:
      f.next = k == "format"        ? Spot::shopFormat
               : k == "meta"        ? Spot::meta
               : k == "collections" ? Spot::collections
                                    : Spot::other;
      once(f, f.next);
      break;
    case Spot::meta:
      f.key = k;
      break;
    case Spot::collections:
      if (++collections_ > kMostCollections) throw ShopFormatError(kTooMany);
      f.key = k;
      break;
    case Spot::document: f.next = k == "_id" ? Spot::documentId : Spot::inside; break;
    case Spot::photo:
      f.next = k == "name" || k == "sha256" ? Spot::photoField : Spot::inside;
      if (f.next == Spot::photoField) f.key = k;
      break;
    default: break;
  }
  return true;
}

bool Reader::scalar(Json v) {
  step();
  switch (spotOfNext()) {
    case Spot::format:
      if (v.is_string()) checked.format = v.get<std::string>();
      break;
    case Spot::shopFormat:
      if (v.is_string()) checked.shopFormat = v.get<std::string>();
      break;
    case Spot::metaValue:
      if (!importing()) checked.meta->get_ref<Json::object_t&>().emplace_back(frames_.back().key, std::move(v));
      break;
    case Spot::documentId: id_ = std::move(v); break;
    case Spot::photoField:
      (frames_.back().key == "name" ? photo_.name : photo_.sha256) = jr::textOf(v);
      break;
    default: break;
  }
  return true;
}

bool Reader::open(bool object) {
  step();
  const Spot at = spotOfNext();
  Frame f;
  switch (at) {
    case Spot::top: f.spot = object ? Spot::top : Spot::other; break;
    case Spot::shop:
      checked.shopIsObject = object;
      f.spot = object ? Spot::shop : Spot::other;
      break;
    case Spot::meta:
      if (object) {
        checked.meta = Json::object();
        f.spot = Spot::meta;
        f.next = Spot::metaValue;
        startPart();
      }
      break;
    case Spot::collections:
      checked.collectionsIsObject = object;
      if (object) {
        f.spot = Spot::collections;
        f.next = Spot::collection;
      }
      break;
    case Spot::collection:
      if (!object) {
        f.spot = Spot::collection;
        f.next = Spot::document;
        f.key = frames_.back().key;
      }
      break;
    case Spot::document:
      if (object) {
        f.spot = Spot::document;
        id_.reset();
        idUnusable_ = false;
        startPart();
        if (importing()) text_.startCopy();
      }
      break;
    case Spot::photos:
      if (!object) {
        f.spot = Spot::photos;
        f.next = Spot::photo;
        startPart();
      }
      break;
    case Spot::photo:
      f.spot = object ? Spot::photo : Spot::inside;
      photo_ = Photo{};
      photoUnusable_ = !object;
      break;
    case Spot::metaValue:
      f.spot = Spot::metaValue;
      f.next = Spot::inside;
      if (!importing()) text_.startCopy();
      break;
    case Spot::documentId:
      idUnusable_ = true;
      f.spot = Spot::inside;
      break;
    case Spot::photoField:
      photoUnusable_ = true;
      f.spot = Spot::inside;
      break;
    case Spot::inside: f.spot = Spot::inside; break;
    default: break;
  }
  if (f.spot == Spot::inside) f.next = Spot::inside;
  // Keys may not repeat in the places a restore reads; the file's and the shop's own maps are checked for the keys
  // it reads there.
  const bool read = f.spot == Spot::meta || f.spot == Spot::collections || f.spot == Spot::document ||
                    f.spot == Spot::photo || f.spot == Spot::inside || f.spot == Spot::metaValue;
  if (object && read) f.keys = std::make_unique<std::unordered_set<std::size_t>>();
  frames_.push_back(std::move(f));
  if (int(frames_.size()) > kDeepest) throw ShopFormatError(kNotBackup);
  return true;
}

bool Reader::close() {
  step();
  const Spot spot = frames_.back().spot;
  frames_.pop_back();
  switch (spot) {
    case Spot::meta:
    case Spot::photos: endPart(); break;
    case Spot::metaValue:
      if (!importing()) checked.meta->get_ref<Json::object_t&>().emplace_back(frames_.back().key, text_.endCopy());
      break;
    case Spot::photo:
      if (!photoUnusable_) checked.photos.push_back(std::move(photo_));
      break;
    case Spot::document: {
      endPart();
      if (!importing()) break;
      std::string doc = text_.endCopy();
      if (idUnusable_ || !id_ || id_->is_null()) break;
      const QString id = jr::textOf(*id_);
      if (!id.isEmpty()) (*sink_)(frames_.back().key, id, doc);
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace

Checked check(QByteArrayView file, std::int64_t largest) {
  Reader reader(file, largest, nullptr);
  reader.run();
  return std::move(reader.checked);
}

void readDocuments(QByteArrayView file, std::int64_t largest, const DocumentSink& sink) {
  Reader reader(file, largest, &sink);
  reader.run();
}

}  // namespace tavrin::backup_file
