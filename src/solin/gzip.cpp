/*
 * Runs zlib's deflate and inflate over gzip data. Writer appends compressed bytes to one growing
 * buffer until finish ends the stream and moves the buffer out; after that it refuses further
 * calls. Reader walks the caller's bytes and inflates as much as each call has room for. The two
 * free functions drive these classes over a whole buffer, and zlib errors come out as GzipError.
 */
#include "solin/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tavrin::gzip {

namespace {

constexpr int kGzipWindow = 15 + 16;  // a gzip header and trailer, not zlib's
constexpr qsizetype kOutBlock = 256 * 1024;
// zlib counts input in a 32-bit uInt, so longer input goes in slices: 2.5 GiB is fed as 1, 1 and
// 0.5 GiB.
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
      // Cuts the block back to what was written: with 262,000 of the 262,144 bytes unused, the
      // buffer grows by 144. Output that zlib still holds comes out in a later call or in finish.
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

struct Reader::State {
  z_stream z{};
  const char* data = nullptr;
  qsizetype left = 0;
  std::int64_t limit = 0;
  bool ended = false;
  // Harmless when the constructor throws before inflateInit2: inflateEnd rejects a zeroed stream
  // without touching anything.
  ~State() { inflateEnd(&z); }
};

Reader::Reader(QByteArrayView file, std::int64_t limit) : s_(std::make_unique<State>()) {
  if (file.size() < 18 || uchar(file[0]) != 0x1f || uchar(file[1]) != 0x8b) throw GzipError("This is not a gzip file.");
  // The trailer's last four bytes: the data's size modulo 4 GiB, little-endian.
  const auto* end = reinterpret_cast<const uchar*>(file.data() + file.size() - 4);
  // For example, the bytes 00 00 01 00 give 65,536.
  const std::uint32_t stated = std::uint32_t(end[0]) | std::uint32_t(end[1]) << 8 | std::uint32_t(end[2]) << 16 |
                               std::uint32_t(end[3]) << 24;
  // (A file cut short ends in other bytes, hence the words.)
  if (std::int64_t(stated) > limit) throw GzipError("The gzip file says it is larger than any shop's backup.");
  if (inflateInit2(&s_->z, kGzipWindow) != Z_OK) throw GzipError("the decompressor could not start");
  s_->data = file.data();
  s_->left = file.size();
  s_->limit = limit;
}

Reader::~Reader() = default;

qsizetype Reader::read(char* out, qsizetype room) {
  State& s = *s_;
  z_stream& z = s.z;
  if (s.ended) return 0;
  // Never more than one byte past the limit, which is enough to tell.
  room = std::max<qsizetype>(1, std::min<std::int64_t>({room, qsizetype(kLargestIn), s.limit + 1 - delivered_}));
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = uInt(room);
  int rc = Z_OK;
  // Goes on until at least one byte is out or the stream ends, so a return of 0 can only mean the
  // end.
  while (z.avail_out == uInt(room) && rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (s.left == 0) throw GzipError("The gzip file is cut short.");
      const uInt take = uInt(std::min<qsizetype>(s.left, kLargestIn));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data));
      z.avail_in = take;
      s.data += take;
      s.left -= take;
    }
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw GzipError("The gzip file is damaged.");
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && s.left == 0) throw GzipError("The gzip file is cut short.");
  }
  const qsizetype got = room - qsizetype(z.avail_out);
  delivered_ += got;
  // With a limit of 100 and 100 bytes delivered, room was 1: a 101st byte lands here, while a
  // stream of exactly 100 ends normally.
  if (delivered_ > s.limit) throw GzipError("The backup is larger than any shop's.");
  // inflate reports the end only after the trailer's checksum and length match. Pieces from
  // earlier calls were handed out before that check, so a caller must not rely on them until read
  // returns 0.
  if (rc == Z_STREAM_END) {
    if (z.avail_in > 0 || s.left > 0) throw GzipError("The gzip file carries more than one file.");
    s.ended = true;
  }
  return got;
}

QByteArray decompress(QByteArrayView file, std::int64_t limit) {
  Reader reader(file, limit);
  QByteArray out;
  for (;;) {
    const qsizetype at = out.size();
    out.resize(at + kOutBlock);
    const qsizetype got = reader.read(out.data() + at, kOutBlock);
    out.resize(at + got);
    if (got == 0) break;
  }
  out.squeeze();
  return out;
}

}  // namespace tavrin::gzip
