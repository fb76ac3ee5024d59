// A kiosk order's names and numbers as tables: the client order id, the trading day around 04:00 and on the night
// the clocks go forward, the guest's name, the local collection number, the callout and the reward's split line.

#include "roles/kiosk/rules/kiosk_order.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tavrin::kiosk {
namespace {

TEST(KioskOrder, ClientOrderIdIsKioskTimeAndTenBase36Digits) {
  const QString a = newClientOrderId(1767000000123);
  const QString b = newClientOrderId(1767000000123);
  static const QRegularExpression shape(QRegularExpression::anchoredPattern("kiosk-1767000000123-[0-9a-z]{10}"));
  EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

TEST(KioskOrder, TradingDayStartsAtFourInTheMorning) {
  // The suite runs in Europe/Berlin, whose clocks went forward at 02:00 on 29 March 2026.
  struct Case {
    QDate date;
    QTime time;
    const char* day;
  };
  const Case cases[] = {
      {QDate(2026, 6, 2), QTime(3, 59), "20260601"},
      {QDate(2026, 6, 2), QTime(4, 0), "20260602"},
      {QDate(2026, 1, 1), QTime(0, 30), "20251231"},
      // 24 hours before this moment is 23:30 on the 28th: the 29th was a day of 23 hours.
      {QDate(2026, 3, 30), QTime(0, 30), "20260329"},
      {QDate(2026, 3, 29), QTime(3, 30), "20260328"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tradingDay(QDateTime(c.date, c.time)), QString::fromUtf8(c.day)) << c.date.toString().toStdString();
  // A time given in another zone counts by the local clock: 02:30 UTC in June is 04:30 here.
  EXPECT_EQ(tradingDay(QDateTime(QDate(2026, 6, 2), QTime(2, 30), Qt::UTC)), QStringLiteral("20260602"));
}

TEST(KioskOrder, GuestNameTakesTheFirstThatIsThereAndStopsAtForty) {
  const QString sixty(60, QLatin1Char('a'));
  struct Case {
    QString typed, first;
    bool scanned;
    QString member;
    QString name;
  };
  const Case cases[] = {
      {"  Ana  ", "Sam", true, "Sam Smith", "Ana"},
      {"   ", "Sam", true, "Lee", "Sam"},
      {"", "", true, " Lee Jones ", "Lee Jones"},
      {"", "", true, "Guest", ""},
      {"", "", false, "Lee", ""},
      {"", "", false, "", ""},
      {sixty, "", false, "", QString(40, QLatin1Char('a'))},
      {"", sixty, false, "", QString(40, QLatin1Char('a'))},
      {"", "", true, sixty, QString(40, QLatin1Char('a'))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guestName(c.typed, c.first, c.scanned, c.member), c.name) << c.typed.toStdString();
  // A character outside the basic plane at the cut is left out whole.
  const QString emoji = QString(39, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("cc");
  EXPECT_EQ(capName(emoji), QString(39, QLatin1Char('b')));
}

TEST(KioskOrder, LocalNumberHasAtLeastThreeDigitsAndNeverWraps) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "K001"}, {2, "K002"}, {42, "K042"}, {999, "K999"}, {1000, "K1000"}, {12345, "K12345"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(localNumber(n), QString::fromUtf8(text));
}

TEST(KioskOrder, CalloutIsTheTailOfTheOrderNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"A-0042", "0042"}, {"A-", "A-"}, {"0042", "0042"}, {"WEB-B-17", "17"}, {"", ""}, {"-", "-"}};
  for (const auto& [number, callout] : cases)
    EXPECT_EQ(calloutOf(QString::fromUtf8(number)), QString::fromUtf8(callout)) << number;
}

CartLine line(const char* key, const char* name, double base, int quantity, QList<SelectedOption> options = {}) {
  return CartLine{key, QString::fromUtf8(key).section('#', 0, 0), name, std::nullopt, base, options, quantity};
}

TEST(KioskOrder, TheRewardLineGoesAsAFreeWrapAndTheRest) {
  const QList<SelectedOption> extras{{"Extra", "Cheese", 0.7}, {"Extra", "Jalapeno", 0.35}};
  const CartLine reward = line("w2#Extra:Cheese|Extra:Jalapeno", "Lamb Wrap", 7.0, 3, extras);
  const QList<CartLine> lines{line("c1#", "Cola", 1.2, 2), reward};
  const Json items = orderItems(lines, reward);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].dump(), R"({"foodItemId":"c1","name":"Cola","unitPrice":1.2,"quantity":2,"selectedOptions":[]})");
  EXPECT_EQ(items[1]["name"], "Lamb Wrap [LOYALTY REWARD - FREE WRAP]");
  EXPECT_EQ(items[1]["unitPrice"].get<double>(), 1.05);  // the options alone, to pence
  EXPECT_EQ(items[1]["quantity"], 1);
  EXPECT_EQ(items[1]["selectedOptions"].size(), 2u);
  EXPECT_EQ(items[2]["name"], "Lamb Wrap");
  EXPECT_EQ(items[2]["unitPrice"].get<double>(), 8.05);
  EXPECT_EQ(items[2]["quantity"], 2);

  // One reward wrap with no options: one free item and nothing else.
  const CartLine single = line("w3#", "Falafel Wrap", 6.5, 1);
  const Json alone = orderItems({single}, single);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0]["unitPrice"].get<double>(), 0.0);
  // Without a reward, every line goes once at its unit price.
  EXPECT_EQ(orderItems(lines, std::nullopt).size(), 2u);
}

}  // namespace
}  // namespace tavrin::kiosk
