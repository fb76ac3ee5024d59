#include "solin/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tavrin::gzip {

namespace {

constexpr int kGzipWindow = 15 + 16;  // a gzip header and trailer, not zlib's
constexpr qsizetype kOutBlock = 256 * 1024;
constexpr uInt kLargestIn = 1u << 30;

}  // namespace

struct Writer::State {
  z_stream z{};
  bool open = false;
};

Writer::Writer() : s_(std::make_unique<State>()) {
  if (deflateInit2(&s_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw GzipError("the compressor could not start");
  s_->open = true;
}

Writer::~Writer() {
  if (s_->open) deflateEnd(&s_->z);
}

void Writer::add(QByteArrayView piece) {
  if (!s_->open) throw GzipError("the file is finished");
  const char* data = piece.data();
  qsizetype left = piece.size();
  do {
    const uInt take = uInt(std::min<qsizetype>(left, kLargestIn));
    s_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s_->z.avail_in = take;
    do {
      const qsizetype at = out_.size();
      out_.resize(at + kOutBlock);
      s_->z.next_out = reinterpret_cast<Bytef*>(out_.data() + at);
      s_->z.avail_out = uInt(kOutBlock);
      if (deflate(&s_->z, Z_NO_FLUSH) == Z_STREAM_ERROR) throw GzipError("the compressor failed");
      out_.resize(at + kOutBlock - s_->z.avail_out);
    } while (s_->z.avail_in > 0);
    data += take;
    left -= take;
  } while (left > 0);
}

QByteArray Writer::finish() {
  if (!s_->open) throw GzipError("the file is finished");
  s_->z.next_in = nullptr;
  s_->z.avail_in = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const qsizetype at = out_.size();
    out_.resize(at + kOutBlock);
    s_->z.next_out = reinterpret_cast<Bytef*>(out_.data() + at);
    s_->z.avail_out = uInt(kOutBlock);
    rc = deflate(&s_->z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) throw GzipError("the compressor failed");
    out_.resize(at + kOutBlock - s_->z.avail_out);
  }
  deflateEnd(&s_->z);
  s_->open = false;
  out_.squeeze();
  return std::move(out_);
}

QByteArray compress(QByteArrayView data) {
  Writer w;
  w.add(data);
  return w.finish();
}

QByteArray decompress(QByteArrayView file, std::int64_t limit) {
  if (file.size() < 18 || uchar(file[0]) != 0x1f || uchar(file[1]) != 0x8b) throw GzipError("This is not a gzip file.");
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) throw GzipError("the decompressor could not start");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  QByteArray out;
  const char* data = file.data();
  qsizetype left = file.size();
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (left == 0) throw GzipError("The gzip file is cut short.");
      const uInt take = uInt(std::min<qsizetype>(left, kLargestIn));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      z.avail_in = take;
      data += take;
      left -= take;
    }
    const qsizetype at = out.size();
    const qsizetype block = std::min<qsizetype>(kOutBlock, std::max<std::int64_t>(1, limit + 1 - at));
    out.resize(at + block);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = uInt(block);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(at + block - z.avail_out);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw GzipError("The gzip file is damaged.");
    if (out.size() > limit) throw GzipError("The backup is larger than any shop's.");
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) throw GzipError("The gzip file is cut short.");
  }
  if (z.avail_in > 0 || left > 0) throw GzipError("The gzip file carries more than one file.");
  out.squeeze();
  return out;
}

}  // namespace tavrin::gzip
