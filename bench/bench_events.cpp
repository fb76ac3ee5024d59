// The cloud's event stream: splitting 10,000 server-sent events that arrive in pieces of random sizes (1 to 512
// bytes, line ends mixed LF, CRLF and CR) into events and decoding each event's JSON.
#include "services/sse_parser.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tavrin;

namespace {

// Line ends go by event number: event 0 uses LF, 1 CRLF, 2 CR, 3 LF again. The doubled end writes
// the blank line that closes an event. With 10,000 events, 200 keep-alive comments are mixed in,
// which must not count as events.
QByteArray stream(int events) {
  QByteArray out;
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int i = 0; i < events; ++i) {
    const char* end = ends[i % 3];
    if (i % 50 == 0) out += QByteArray(": keep-alive") + end + end;
    out += QByteArray("id: ") + QByteArray::number(i) + end;
    out += QByteArray("data: {\"type\":\"order.paid\",\"orderId\":\"pos-1767225600000-") + QByteArray::number(i) +
           "\",\"clientOrderId\":\"c-" + QByteArray::number(i) + "\",\"streamId\":" + QByteArray::number(i) + "}" +
           end + end;
  }
  return out;
}

// The pieces are views into `bytes`, which must outlive them. The same seed gives the same cuts on
// each run.
QList<QByteArrayView> cut(const QByteArray& bytes, quint32 seed) {
  QRandomGenerator random(seed);
  QList<QByteArrayView> pieces;
  for (qsizetype at = 0; at < bytes.size();) {
    // At least one byte is taken, so the loop ends; the minimum shortens the last piece to what is
    // left.
    const qsizetype size = std::min<qsizetype>(1 + random.bounded(512), bytes.size() - at);
    pieces.append(QByteArrayView(bytes).sliced(at, size));
    at += size;
  }
  return pieces;
}

}  // namespace

static void BM_Parse10000EventsInRandomPieces(benchmark::State& state) {
  const QByteArray bytes = stream(10'000);
  const QList<QByteArrayView> pieces = cut(bytes, 20260302);
  std::int64_t delivered = 0;
  for (auto _ : state) {
    std::int64_t n = 0;
    // A new parser for each pass, so no half-read event carries over.
    SseParser parser([&n](Json e) {
      benchmark::DoNotOptimize(e);
      ++n;
    });
    for (const QByteArrayView& piece : pieces) parser.feed(piece);
    if (n != 10'000) state.SkipWithError("events lost");
    delivered += n;
  }
  state.counters["pieces"] = double(pieces.size());
  state.counters["MB"] = double(bytes.size()) / 1e6;
  state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_Parse10000EventsInRandomPieces)->Unit(benchmark::kMillisecond);
