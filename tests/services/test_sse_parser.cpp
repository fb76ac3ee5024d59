// Splitting a server-sent event stream into events, whatever pieces the body arrives in.
#include "services/sse_parser.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Runs byte streams through SseParser and compares what its two callbacks collect with the
// expected events and skip reasons. parse() feeds a whole stream to a fresh parser in pieces of
// one size and returns both lists in a Parsed. Tests that need a cut at a chosen byte, or a look
// at the result between two pieces, build their own parser and call feed() themselves.
struct Parsed {
  std::vector<Json> events;
  QStringList skipped;
};

// Feeds `stream` cut into pieces of `size` bytes (0: whole); with `empties`, an empty piece after each.
Parsed parse(const QByteArray& stream, int size = 0, bool empties = false) {
  Parsed out;
  SseParser parser([&](Json e) { out.events.push_back(std::move(e)); },
                   [&](const QString& why, qsizetype) { out.skipped << why; });
  if (size <= 0) {
    parser.feed(stream);
  } else {
    for (qsizetype i = 0; i < stream.size(); i += size) {
      // The last piece is cut to what is left: 10 bytes at size 4 go in as 4, 4 and 2.
      parser.feed(QByteArrayView(stream).sliced(i, std::min<qsizetype>(size, stream.size() - i)));
      if (empties) parser.feed(QByteArrayView());
    }
  }
  return out;
}

std::vector<Json> two() { return {Json{{"type", "a"}, {"streamId", 1}}, Json{{"type", "b"}}}; }

}  // namespace

TEST(SseParser, EveryLineEndAndEveryCutGiveTheSameEvents) {
  const QByteArray lf = "id: 1\nevent: x\ndata: {\"type\":\"a\",\"streamId\":1}\n\n: keep-alive\n\ndata: {\"type\":\"b\"}\n\n";
  QByteArray crlf = lf;
  crlf.replace("\n", "\r\n");
  QByteArray cr = lf;
  cr.replace("\n", "\r");
  for (const QByteArray& stream : {lf, crlf, cr}) {
    // Size 1 puts a cut between each CR and its LF; stream.size() gives a single piece again, this
    // time through the loop.
    for (int size = 0; size <= stream.size(); ++size) {
      for (bool empties : {false, true}) {  // an empty piece anywhere changes nothing (a CR still meets its LF)
        const Parsed p = parse(stream, size, empties);
        EXPECT_EQ(p.events, two()) << stream.toStdString() << " cut every " << size << (empties ? " with empties" : "");
        EXPECT_TRUE(p.skipped.isEmpty());
      }
    }
  }
}

TEST(SseParser, ACarriageReturnAtTheEndOfAPieceAndALineFeedAtTheStartOfTheNextAreOneLineEnd) {
  Parsed out;
  SseParser parser([&](Json e) { out.events.push_back(std::move(e)); });
  parser.feed("data: {\"type\":\"a\",\"streamId\":1}\r");
  parser.feed("\n\r");
  parser.feed("\ndata: {\"type\":\"b\"}\r\n\r\n");
  EXPECT_EQ(out.events, two());
}

TEST(SseParser, AnEmptyPieceBetweenACarriageReturnAndItsLineFeedChangesNothing) {
  Parsed out;
  SseParser parser([&](Json e) { out.events.push_back(std::move(e)); },
                   [&](const QString& why, qsizetype) { out.skipped << why; });
  // The line end falls in the middle of the JSON. Were the LF taken for a second line end, it
  // would be an empty line, and the half event would end there and be skipped as "not JSON".
  parser.feed("data: {\"type\"\r");
  parser.feed("");
  parser.feed("\ndata: :\"c\"}\r\n\r\n");
  EXPECT_EQ(out.events, (std::vector<Json>{Json{{"type", "c"}}}));
  EXPECT_TRUE(out.skipped.isEmpty());
}

TEST(SseParser, DataLinesOfOneEventAreJoinedWithNothingBetweenThem) {
  // The cut falls inside a JSON string, where a line feed between the parts would break the JSON.
  // The spaces before "er.paid" have to go as well, or the type would not read "order.paid".
  const Parsed p = parse("data: {\"type\":\"ord\ndata:   er.paid\", \"orderId\": \"o-1\"}  \n\n");
  ASSERT_EQ(p.events.size(), 1u);
  EXPECT_EQ(p.events[0], (Json{{"type", "order.paid"}, {"orderId", "o-1"}}));
}

TEST(SseParser, AnEventThatCannotBeReadIsSkippedAndTheNextIsDelivered) {
  struct Case {
    QByteArray data;
    const char* why;
  };
  const Case cases[] = {
      {"{\"type\": ", "not JSON"},
      {"[1, 2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {"{\"type\": \"caf\xC3\"}", "not JSON"},  // a broken UTF-8 sequence
      {"{\"type\": \"\xFF\"}", "not JSON"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse("data: " + c.data + "\n\ndata: {\"type\":\"b\"}\n\n", 3);
    ASSERT_EQ(p.events.size(), 1u) << c.data.toStdString();
    EXPECT_EQ(p.events[0], (Json{{"type", "b"}}));
    EXPECT_EQ(p.skipped, QStringList{QString::fromLatin1(c.why)}) << c.data.toStdString();
  }
}

TEST(SseParser, EventsWithoutDataAreDroppedQuietly) {
  // A "data:" line with nothing after it counts as no data, so it is not reported as "not JSON"
  // either.
  const Parsed p = parse("event: ping\nid: 4\n\ndata:\n\n:comment\n\n\n\ndata: {\"type\":\"b\"}\n\n");
  EXPECT_EQ(p.events, std::vector<Json>{(Json{{"type", "b"}})});
  EXPECT_TRUE(p.skipped.isEmpty());
}

TEST(SseParser, AnEventIsOnlyDeliveredOnceItsEmptyLineHasArrived) {
  Parsed out;
  SseParser parser([&](Json e) { out.events.push_back(std::move(e)); });
  parser.feed("data: {\"type\":\"a\"}\n");
  EXPECT_TRUE(out.events.empty());
  parser.feed("\n");
  EXPECT_EQ(out.events.size(), 1u);
  // A new connection forgets what the old one left half read.
  parser.feed("data: {\"type\":\"lost\"}\n");
  // Without the reset, the next line feed would complete the "lost" event and make the count 2.
  parser.reset();
  parser.feed("\n");
  EXPECT_EQ(out.events.size(), 1u);
}
