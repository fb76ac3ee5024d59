// The JSON reading conventions that every reader relies on.
#include "core/domain/json.h"
#include "core/domain/json_list.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavrin;

namespace {
Json j(const char* text) { return Json::parse(text); }
}  // namespace

TEST(JsonRead, KeyCountsOnlyWhenPresentAndNotNullAndFirstPresentWins) {
  const Json o = j(R"({"a": null, "b": "x", "c": "y"})");
  EXPECT_EQ(jr::first(o, {"a", "b", "c"})->get<std::string>(), "x");
  EXPECT_EQ(jr::first(o, {"missing", "c"})->get<std::string>(), "y");
  EXPECT_EQ(jr::first(o, {"a"}), nullptr);
  EXPECT_EQ(jr::first(j("[1,2]"), {"a"}), nullptr);
}

TEST(JsonRead, TextForms) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {R"({"v": "plain"})", "plain"}, {R"({"v": 12})", "12"},      {R"({"v": 12.0})", "12.0"},
      {R"({"v": 12.5})", "12.5"},     {R"({"v": 0.1})", "0.1"},    {R"({"v": true})", "true"},
      {R"({"v": false})", "false"},   {R"({"v": -3})", "-3"},      {R"({"v": [1, "a"]})", "[1,\"a\"]"},
      {R"({"v": 1e15})", "1000000000000000.0"}, {R"({"v": 0.00001})", "0.00001"}, {R"({"v": -2.50})", "-2.5"},
      // However small or large, never an exponent.
      {R"({"v": 1e-7})", "0.0000001"},         {R"({"v": -2.5e-9})", "-0.0000000025"},
      {R"({"v": 1e21})", "1000000000000000000000.0"}, {R"({"v": 1.5e22})", "15000000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(jr::textOr(j(c.json), {"v"}).toStdString(), c.text) << c.json;
  EXPECT_FALSE(jr::text(j(R"({"v": null})"), {"v"}).has_value());
}

TEST(JsonRead, WrongKindFailsTheRecord) {
  const Json o = j(R"({"n": "12", "l": {}, "m": [], "b": 1})");
  EXPECT_THROW(jr::number(o, {"n"}), JsonError);
  EXPECT_THROW(jr::integer(o, {"n"}), JsonError);
  EXPECT_THROW(jr::list(o, {"l"}), JsonError);
  EXPECT_THROW(jr::map(o, {"m"}), JsonError);
  EXPECT_THROW(jr::boolean(o, {"b"}), JsonError);
  // Loose numbers take numeric text; other text is absent.
  EXPECT_DOUBLE_EQ(*jr::numberLoose(o, {"n"}), 12.0);
  EXPECT_FALSE(jr::numberLoose(j(R"({"n": "abc"})"), {"n"}).has_value());
}

TEST(JsonRead, HugeNumbersAreClampedBeforeConversion) {
  EXPECT_EQ(*jr::integer(j(R"({"v": 1e300})"), {"v"}), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*jr::integer(j(R"({"v": -1e300})"), {"v"}), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(*jr::integer(j(R"({"v": 18446744073709551615})"), {"v"}), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*jr::integer(j(R"({"v": 7.9})"), {"v"}), 7);
  EXPECT_EQ(jr::clampToInt(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(jr::clampToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(JsonRead, FlagsTrueOnlyAndUnlessFalse) {
  const Json o = j(R"({"t": true, "f": false, "s": "true", "z": 0})");
  EXPECT_TRUE(jr::trueOnly(o, {"t"}));
  EXPECT_FALSE(jr::trueOnly(o, {"s"}));
  EXPECT_FALSE(jr::trueOnly(o, {"missing"}));
  EXPECT_FALSE(jr::unlessFalse(o, {"f"}));
  EXPECT_TRUE(jr::unlessFalse(o, {"z"}));
  EXPECT_TRUE(jr::unlessFalse(o, {"missing"}));
}

TEST(JsonRead, TimesWithoutZoneAreLocalAndUnparseableIsAbsent) {
  auto local = jr::time(j(R"({"t": "2026-03-01T10:15:00"})"), {"t"});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(local->time(), QTime(10, 15));
  auto utc = jr::time(j(R"({"t": "2026-03-01T10:15:00.250Z"})"), {"t"});
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->toMSecsSinceEpoch() % 1000, 250);
  EXPECT_EQ(utc->toUTC().time(), QTime(10, 15, 0, 250));
  EXPECT_FALSE(jr::time(j(R"({"t": "yesterday"})"), {"t"}));

  // The basic format reads as the extended one.
  struct Case {
    const char* text;
    const char* extended;
  } basic[] = {
      {"20250307T100000Z", "2025-03-07T10:00:00Z"},
      {"20250307T100000.5Z", "2025-03-07T10:00:00.5Z"},
      {"20250307T1000+0100", "2025-03-07T10:00+01:00"},
      {"20250307T100000-05", "2025-03-07T10:00:00-05:00"},
      {"20250307T100000", "2025-03-07T10:00:00"},
      {"20250307", "2025-03-07"},
  };
  for (const auto& b : basic) {
    const auto got = jr::parseTime(QString::fromLatin1(b.text));
    const auto want = jr::parseTime(QString::fromLatin1(b.extended));
    ASSERT_TRUE(got) << b.text;
    ASSERT_TRUE(want) << b.extended;
    EXPECT_EQ(*got, *want) << b.text;
    EXPECT_EQ(got->timeSpec(), want->timeSpec()) << b.text;
  }
  for (const char* bad : {"2025030T100000Z", "20250307T10", "20251307T100000Z", "20250307T100000Zulu"})
    EXPECT_FALSE(jr::parseTime(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(jr::time(j(R"({"t": 1700000000})"), {"t"}));
  EXPECT_FALSE(jr::parse("{broken").has_value());

  // A local time in the hour skipped when the clocks go forward (02:00 to 03:00 here, 30 March 2025) reads as a wall
  // clock would show it: the same distance past the change, in summer time.
  const auto skipped = jr::parseTime(QStringLiteral("2025-03-30T02:30:00"));
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->toUTC(), QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC));
  EXPECT_EQ(skipped->toLocalTime().time(), QTime(3, 30));
  EXPECT_EQ(jr::parseTime(QStringLiteral("2025-03-30T01:59:59"))->toUTC().time(), QTime(0, 59, 59));
  EXPECT_EQ(jr::parseTime(QStringLiteral("2025-03-30T03:00:00"))->toUTC().time(), QTime(1, 0));
  // The hour that comes twice when they go back reads as before.
  EXPECT_TRUE(jr::parseTime(QStringLiteral("2025-10-26T02:30:00")));
}

// Text from a peer is refused before it is read when it is larger or nested deeper than the bounds, fast, with the
// reason; what is within them reads as before.
TEST(Json, ReadingIsBoundedInSizeAndDepth) {
  const std::string deep(50'000'000, '[');
  const jr::Parsed refused = jr::read(deep, jr::ParseLimits{100'000'000, 64});
  EXPECT_EQ(refused.refusal, jr::Refusal::tooDeep);
  EXPECT_EQ(jr::refusalText(refused), "nested deeper than this device reads");
  const jr::Parsed big = jr::read(deep, jr::kPeerLimits);
  EXPECT_EQ(big.refusal, jr::Refusal::tooBig);
  EXPECT_EQ(jr::refusalText(big), "larger than this device reads (50000000 bytes)");
  EXPECT_EQ(jr::read("{broken").refusal, jr::Refusal::notJson);
  // Brackets inside strings do not count.
  const std::string quoted = "[\"" + std::string(100, '[') + "\"]";
  EXPECT_TRUE(jr::parse(quoted, jr::ParseLimits{1000, 2}));
  std::string sixtyFour = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(jr::parse(sixtyFour));
  EXPECT_FALSE(jr::parse("[" + sixtyFour + "]"));
}

// A long list is handed over one entry at a time, each whole; what is not a list, not JSON or out of bounds hands
// nothing over and says why.
TEST(Json, AListIsReadOneEntryAtATime) {
  struct Case {
    const char* text;
    jr::Refusal refusal;
    bool list;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {R"([{"a":[1,{"b":2}]}, 3, "x", [4, [5]], null, {}])", jr::Refusal::none, true,
       {R"({"a":[1,{"b":2}]})", "3", R"("x")", "[4,[5]]", "null", "{}"}},
      {"[]", jr::Refusal::none, true, {}},
      {R"({"a":[1,2]})", jr::Refusal::none, false, {}},
      {"7", jr::Refusal::none, false, {}},
      {"[1, 2", jr::Refusal::notJson, false, {}},
      {"[[[[[1]]]]]", jr::Refusal::tooDeep, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    const jr::ListParsed parsed =
        jr::readList(c.text, [&](Json&& entry) { seen.push_back(entry.dump()); }, jr::ParseLimits{1000, 4});
    EXPECT_EQ(parsed.refusal, c.refusal) << c.text;
    EXPECT_EQ(parsed.list, c.list) << c.text;
    if (c.refusal == jr::Refusal::none) {
      EXPECT_EQ(seen, c.entries) << c.text;
    }
  }
  const jr::ListParsed big = jr::readList("[1,2,3]", [](Json&&) {}, jr::ParseLimits{4, 3});
  EXPECT_EQ(big.refusal, jr::Refusal::tooBig);
  EXPECT_EQ(jr::refusalText(big), "larger than this device reads (7 bytes)");
}

// Two lists of a map are handed over entry by entry, each to its own caller, whichever comes first; the map's other
// fields (and the two lists, left empty) stay in what is built.
TEST(Json, TwoListsOfAMapAreReadOneEntryAtATime) {
  struct Case {
    const char* text;
    bool list;
    std::vector<std::string> orders;
    std::vector<std::string> ids;
    std::string rest;
  };
  const Case cases[] = {
      {R"({"version":3,"ids":["a","b"],"orders":[{"_id":"a","x":[1]}],"full":false})", true,
       {R"({"_id":"a","x":[1]})"}, {R"("a")", R"("b")"}, R"({"version":3,"ids":[],"orders":[],"full":false})"},
      {R"({"orders":[1,2],"ids":[]})", true, {"1", "2"}, {}, R"({"orders":[],"ids":[]})"},
      {R"({"ids":["a"],"other":["b"]})", false, {}, {R"("a")"}, R"({"ids":[],"other":["b"]})"},
      {R"({"orders":{"ids":[1]},"x":{"orders":[2]}})", false, {}, {}, R"({"orders":{"ids":[1]},"x":{"orders":[2]}})"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> orders, ids;
    Json rest;
    const jr::ListParsed parsed = jr::readListsIn(
        c.text, "orders", [&](Json&& e) { orders.push_back(e.dump()); }, "ids",
        [&](Json&& e) { ids.push_back(e.dump()); }, rest);
    EXPECT_EQ(parsed.refusal, jr::Refusal::none) << c.text;
    EXPECT_EQ(parsed.list, c.list) << c.text;
    EXPECT_EQ(orders, c.orders) << c.text;
    EXPECT_EQ(ids, c.ids) << c.text;
    EXPECT_EQ(rest.dump(), c.rest) << c.text;
  }
}
