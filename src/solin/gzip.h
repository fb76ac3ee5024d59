#pragma once
// gzip (RFC 1952) for backups: compressing the backup file in pieces, so the whole text never has to be joined
// first, and decompressing a backup with a limit on what it may grow to, so a hostile or broken file cannot take
// the machine's memory. Plain functions without Qt objects: they run on worker threads.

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

// The data of a gzip file (one member). Throws GzipError when the bytes are not gzip, are cut short, fail their
// check, carry anything after the member, or would grow past `limit` bytes.
QByteArray decompress(QByteArrayView file, std::int64_t limit);

}  // namespace tavrin::gzip
