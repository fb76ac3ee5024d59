#pragma once
// A backup file read as it is inflated: its text goes through the JSON parser a piece at a time and is never held
// whole, nor is the shop ever held decoded. Checking a file keeps only what is small (the formats, the shop's meta,
// the photographs' names and checksums); importing it reads the file again and hands over each document of the
// shop's collections as the text it has in the file, one at a time.
//
// What a backup may hold is bounded well above any shop's, so that any file the inflation limit lets in is read in
// a few tens of megabytes and a hostile one is refused before it takes more:
// - a text (a string, a key or a number), and what stands between two texts, is at most `kLongestText`;
// - the shop's meta, the photographs' list and each document are each at most `kLargestPart` of text;
// - values nest at most `kDeepest` levels, and the shop has at most `kMostCollections` collections;
// - no key appears twice in the file's own map, in the shop's, in the meta, among the collections, nor in any map of
//   a document or of a photograph's entry (a streamed reading and a whole one would each keep another).
// Plain functions without Qt objects: they run on a worker.

#include "core/domain/json.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::backup_file {

// 4 MiB: a shop's texts are names, notes, addresses and the meta's few maps, a few KB each.
inline constexpr std::int64_t kLongestText = 4 * 1024 * 1024;
// 8 MiB: a busy order is rarely 100 KB, and the meta and a shop's list of photographs far less.
inline constexpr std::int64_t kLargestPart = 8 * 1024 * 1024;
inline constexpr int kDeepest = 96;
inline constexpr int kMostCollections = 1000;

struct Photo {
  QString name;
  QString sha256;
};

// What checking a file found.
struct Checked {
  std::optional<std::string> format;      // the file's "format", when a text
  bool shopIsObject = false;
  std::optional<std::string> shopFormat;  // the shop's "format", when a text
  // The shop's "meta", when a map: each value as it is when it is no map or list, else as its text.
  std::optional<Json> meta;
  bool collectionsIsObject = false;
  // The entries of the "photos" list that are maps whose "name" and "sha256" are no maps or lists (as texts).
  std::vector<Photo> photos;
};

// Reads the whole gzip file, inflating at most `largest` bytes. Throws gzip::GzipError for a file that is no gzip,
// is damaged or grows past `largest`, and ShopFormatError for text that is not JSON or breaks a bound above.
Checked check(QByteArrayView file, std::int64_t largest);

// Each document of the shop's collections that is a map with an "_id" that is no map, list or null: its collection,
// the id's text form and the document's text as it stands in the file (valid JSON: the parser has read it).
using DocumentSink = std::function<void(const std::string& collection, const QString& id, const std::string& text)>;
// Reads the file again, handing each document to `sink` as soon as it has been read; throws as `check` does.
void readDocuments(QByteArrayView file, std::int64_t largest, const DocumentSink& sink);

}  // namespace tavrin::backup_file
