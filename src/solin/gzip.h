#pragma once
// gzip (RFC 1952) for backups: compressing the backup file in pieces, so the whole text never has to be joined
// first, and decompressing a backup in pieces with a limit on what it may grow to, so a hostile or broken file cannot
// take the machine's memory. Plain functions without Qt objects: they run on worker threads.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace tavrin::gzip {

class GzipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A gzip stream at the default compression level, fed piece by piece.
class Writer {
 public:
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void add(QByteArrayView piece);
  // The whole file; the writer takes nothing more after this.
  QByteArray finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
  QByteArray out_;
};

QByteArray compress(QByteArrayView data);

// The data of a gzip file (one member) handed out in pieces as it is inflated, so it never has to be held whole.
// Throws GzipError when the bytes are not gzip, are cut short, fail their check, carry anything after the member, or
// would grow past `limit` bytes: a file whose trailer already says so (it gives the size modulo 4 GiB, so a larger
// one is at least that large) at once, any other as soon as the data passes the limit. The file is not copied: it
// must outlive the reader.
class Reader {
 public:
  Reader(QByteArrayView file, std::int64_t limit);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Up to `room` (at least 1) bytes of data into `out`: how many, and 0 only at the end of the data, once the
  // file has been checked whole.
  qsizetype read(char* out, qsizetype room);
  // The data handed out so far.
  std::int64_t delivered() const { return delivered_; }

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::int64_t delivered_ = 0;
};

// The data of a gzip file (one member) whole, with the checks of `Reader`.
QByteArray decompress(QByteArrayView file, std::int64_t limit);

}  // namespace tavrin::gzip
