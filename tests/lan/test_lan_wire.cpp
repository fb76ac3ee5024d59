// The hub's wire formats: the signed hello, the status document, the welcome, the beacon, close reasons and the
// reading of frames.

#include "lan/lan_wire.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::lan;

namespace {

// The fields hold UTF-8 bytes of string literals, so they outlive the suite and need no owner.
struct SigCase {
  const char* key;
  const char* branchId;
  const char* deviceId;
  const char* nonce;
  const char* expected;  // worked out with another HMAC-SHA256 implementation
};

class HelloSignature : public ::testing::TestWithParam<SigCase> {};

TEST_P(HelloSignature, IsTheLowerHexHmacOfBranchDeviceAndNonce) {
  const SigCase& c = GetParam();
  // The key and message parts are decoded as UTF-8 because the second vector has accented letters
  // in its key; the expected digest is plain hex, so Latin-1 is enough.
  EXPECT_EQ(signature(QString::fromUtf8(c.key), QString::fromUtf8(c.branchId), QString::fromUtf8(c.deviceId),
                      QString::fromUtf8(c.nonce)),
            QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Vectors, HelloSignature,
                         ::testing::Values(SigCase{"shop-secret-key", "b1", "dev-42", "0123456789abcdef01234567",
                                                   "257b8cb9e3bb3ce5307e37802cedc70d5c61684ccf241c074f831f369782a46c"},
                                           // UTF-8 in the key and the message, and a device id with a blank in it
                                           SigCase{
                                               "clé-ünï", "main-st", "till 1", "00112233445566778899aabb",
                                               "3dce7691ae2d2e5a5ba887873c7cf4d1666af86c245fbd0353675751ffe350c3"}));

// Each line changes one argument against the same base, so a signature that dropped a part would
// fail on that part's own line.
TEST(HelloSignature, DependsOnEveryPart) {
  const QString base = signature("k", "b1", "d", "n");
  EXPECT_NE(signature("k2", "b1", "d", "n"), base);
  EXPECT_NE(signature("k", "b2", "d", "n"), base);
  EXPECT_NE(signature("k", "b1", "e", "n"), base);
  EXPECT_NE(signature("k", "b1", "d", "m"), base);
}

TEST(Nonce, Is24LowerHexDigitsAndFreshEachTime) {
  // A fixed seed makes the run repeatable; the two nonces differ because the first call moves the
  // generator on.
  QRandomGenerator random(7);
  const QString a = makeNonce(random);
  const QString b = makeNonce(random);
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

TEST(ConstantTimeCompare, EqualOnlyForTheSameText) {
  EXPECT_TRUE(sameInConstantTime("abc", "abc"));
  EXPECT_FALSE(sameInConstantTime("abc", "abd"));
  // The shorter text is a prefix of the longer: a comparison that stopped at the shorter length
  // would call them equal. The empty text below is the extreme case, with nothing to compare at
  // all.
  EXPECT_FALSE(sameInConstantTime("abc", "abcd"));
  EXPECT_FALSE(sameInConstantTime("", "a"));
}

TEST(StatusDocument, KeysInOrderByteForByte) {
  StatusCounts c;
  c.branch = "Main St";
  c.branchId = QString("b1");
  c.attached = 2;
  c.orders = 3;
  c.tables = 1;
  c.menuVersion = "12";
  c.soldOut = 4;
  // Comparing the dumped text, not the parsed values, also pins the key order and the types:
  // menuVersion is a quoted string while the counts are bare numbers.
  EXPECT_EQ(statusDocument(c).dump(),
            R"({"service":"tavrin-master","branch":"Main St","branchId":"b1","attached":2,"orders":3,"tables":1,)"
            R"("menuVersion":"12","soldOut":4})");
  // A hub with no branch id reports null here, not an empty string.
  c.branchId.reset();
  EXPECT_EQ(statusDocument(c)["branchId"], nullptr);
}

TEST(Welcome, CarriesNonceMenuAndSoldOut) {
  const Json w = welcome("Main St", QString("b1"), "00ff", 8787, "v9", {"i1", "i2"});
  EXPECT_EQ(w.dump(), R"({"type":"welcome","role":"client","branch":"Main St","branchId":"b1","nonce":"00ff",)"
                      R"("wsPort":8787,"menuVersion":"v9","disabledItems":["i1","i2"]})");
}

TEST(Beacon, TextAndReading) {
  EXPECT_EQ(beaconText("Main St", 8787, QString("b1")), QByteArray("ZIVUVAV|Main St|8787|b1"));
  // Without a branch id the last bar stays, leaving an empty fourth field. The é goes out as two
  // UTF-8 bytes.
  EXPECT_EQ(beaconText("Café", 8787, std::nullopt), QByteArray("ZIVUVAV|Caf\xc3\xa9|8787|"));

  struct Case {
    QByteArray datagram;
    bool read;
    QString port;
    QString branchId;
  };
  // The port is required and the branch id is not: three fields read with an empty id, two are
  // refused. Blanks around the id are trimmed. The last datagram gives its length, 5, because it
  // holds a zero byte that would otherwise end the text early.
  const Case cases[] = {
      {"ZIVUVAV|Main St|8787|b1", true, "8787", "b1"},  {"ZIVUVAV|Main St|8787| b1 ", true, "8787", "b1"},
      {"ZIVUVAV|Main St|8787", true, "8787", ""},       {"ZIVUVAV|Main St", false, {}, {}},
      {"OTHER|Main St|8787|b1", false, {}, {}},         {"", false, {}, {}},
      {QByteArray("\xff\xfe|\x00|", 5), false, {}, {}},
  };
  for (const Case& c : cases) {
    const auto b = parseBeacon(c.datagram);
    EXPECT_EQ(b.has_value(), c.read) << c.datagram.toStdString();
    // Guards the dereference, so a beacon that wrongly went unread fails the check above instead
    // of reading an empty optional.
    if (b && c.read) {
      EXPECT_EQ(b->port, c.port);
      EXPECT_EQ(b->branchId, c.branchId);
    }
  }
}

TEST(Beacon, TargetsAreTheBroadcastAddressesInOrder) {
  EXPECT_EQ(broadcastsFor({"192.168.1.20", "10.0.0.5"}),
            QStringList({"255.255.255.255", "192.168.1.255", "10.0.0.255"}));
  EXPECT_EQ(broadcastsFor({}), QStringList({"255.255.255.255"}));
  // Two addresses on one network give a single target, and an IPv6 address or one with three parts
  // gives none.
  EXPECT_EQ(broadcastsFor({"192.168.1.20", "192.168.1.30", "fe80::1", "1.2.3"}),
            QStringList({"255.255.255.255", "192.168.1.255"}));
}

// A WebSocket close frame carries at most 125 bytes, two of them the code, which leaves 123 for
// the reason.
TEST(CloseReason, CutTo120CharactersAndAWholeCharacterWithin123Bytes) {
  const QString long_(200, u'x');
  EXPECT_EQ(cutReason(long_).size(), 120);
  EXPECT_EQ(cutReason("short"), "short");
  EXPECT_EQ(cutReason(QString(120, u'y')).size(), 120);
  // Two bytes, three bytes and four (a surrogate pair) to a character: never more than 123 bytes, never half of one.
  for (const QString& unit : {QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("🍔"), QStringLiteral("aé")}) {
    // The opening words take 14 bytes, so 109 remain: 54 of é, 36 of € or 27 of the burger, each
    // ending at 122 bytes, well short of 120 characters.
    const QString reason = QStringLiteral("it belongs to ") + unit.repeated(300);
    const QString cut = cutReason(reason);
    const QByteArray utf8 = cut.toUtf8();
    EXPECT_LE(utf8.size(), 123) << unit.toStdString();
    // The widest character has four bytes, so a cut that keeps every whole character that fits
    // wastes three at most: 123 - 3 = 120.
    EXPECT_GE(utf8.size(), 120) << unit.toStdString();
    EXPECT_EQ(QString::fromUtf8(utf8), cut) << unit.toStdString();  // reads back whole: no broken character
    EXPECT_TRUE(reason.startsWith(cut));
    // A high surrogate at the end would mean the pair had been split.
    EXPECT_FALSE(cut.back().isHighSurrogate());
  }
}

TEST(Frames, OnlyObjectsWithinTheLimitsAreRead) {
  struct Case {
    QByteArray text;
    FrameFault fault;
  };
  // An array this deep is reported as tooDeep, not notObject, so depth takes precedence over the
  // kind of value.
  const QByteArray deep = QByteArray(70, '[') + QByteArray(70, ']');
  const QByteArray deepObject = QByteArray("{\"a\":").repeated(70) + "1" + QByteArray(70, '}');
  // Brackets inside a string are text and must not count towards the depth.
  const QByteArray shallowButBracketsInStrings =
      R"({"type":"x","note":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})";
  // 42 is valid JSON but no object, hence notObject, while a cut-off object is notJson. The five
  // megabytes of blanks hold no JSON either, yet the answer is tooBig: size is judged first.
  const Case cases[] = {
      {R"({"type":"beat"})", FrameFault::none},
      {R"([{"type":"beat"}])", FrameFault::notObject},
      {"hello", FrameFault::notJson},
      {"", FrameFault::notJson},
      {"42", FrameFault::notObject},
      {R"({"type":)", FrameFault::notJson},
      {deep, FrameFault::tooDeep},
      {deepObject, FrameFault::tooDeep},
      {shallowButBracketsInStrings, FrameFault::none},
      {QByteArray(5 * 1024 * 1024, ' '), FrameFault::tooBig},
  };
  // The label is cut to 60 bytes so that a failure does not print the five-megabyte frame.
  for (const Case& c : cases) EXPECT_EQ(readFrame(c.text).fault, c.fault) << c.text.left(60).toStdString();
  EXPECT_EQ(readFrame(R"({"type":"beat"})").message["type"], "beat");
}

TEST(Ladder, RanksOfTheHub) {
  // Delivered and cancelled share the top rank, as both end an order. A status off the ladder, or
  // an empty one, ranks 0 like received.
  const std::pair<const char*, int> cases[] = {
      {"received", 0},  {"accepted", 1},         {"preparing", 2}, {"ready", 3}, {"delivered", 4},
      {"cancelled", 4}, {"out_for_delivery", 0}, {"refunded", 0},  {"", 0}};
  for (auto [status, rank] : cases) EXPECT_EQ(ladderRank(status), rank) << status;
}

TEST(Paid, WhatMakesAnOrderPaid) {
  // Any one sign is enough, but it must be real: alreadyPaid has to be the boolean true, and a
  // null reference or a payment that is not an object proves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"paymentStatus":"paid"})", "paid"},
      {R"({"paymentStatus":"unpaid"})", "unpaid"},
      {R"({"alreadyPaid":true})", "paid"},
      {R"({"alreadyPaid":"yes"})", "unpaid"},
      {R"({"payment":{"providerRef":"p1"}})", "paid"},
      {R"({"payment":{"providerRef":null}})", "unpaid"},
      {R"({"payment":"x"})", "unpaid"},
      {R"({"cardRef":"c"})", "paid"},
      {R"({"cardRef":null})", "unpaid"},
      {R"({})", "unpaid"},
  };
  for (auto [payload, paid] : cases) EXPECT_EQ(paidOf(Json::parse(payload)), paid) << payload;
}

TEST(Times, AsTheHubWritesThem) {
  EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00.000Z");
  const auto parsed = jr::parseTime("2026-01-15T10:00:00+01:00");
  // Asserted, not expected, because the next line dereferences it.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(isoOf(*parsed), "2026-01-15T09:00:00.000Z");
  // A time given without an offset is written back without the Z and is not shifted, unlike the
  // one above, where 10:00 at +01:00 becomes 09:00 UTC.
  EXPECT_EQ(isoOf(*jr::parseTime("2026-01-15T10:00:00")), "2026-01-15T10:00:00.000");
  // The hub's day begins at 04:00, not midnight; a bare date and a time late that evening give the
  // same start.
  EXPECT_EQ(dayStartOf("2026-01-14")->toString(Qt::ISODate), "2026-01-14T04:00:00");
  EXPECT_EQ(dayStartOf("2026-01-14T23:00:00")->toString(Qt::ISODate), "2026-01-14T04:00:00");
  // Text that is no date gives an empty optional, so callers must check before dereferencing.
  EXPECT_FALSE(dayStartOf("yesterday"));
  EXPECT_FALSE(dayStartOf(""));
}

}  // namespace
