// The menu's maps from QML read as JSON directly give what writing them out as JSON text and parsing it gives.

#include "roles/kiosk/screens/menu_maps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>

namespace tavrin::kiosk_screens {
namespace {

// The yardstick for the test below: Qt turns the value into a JSON document, writes it as compact
// text, and that text is parsed again.
Json roundTrip(const QVariant& v) {
  const QJsonDocument doc = QJsonDocument::fromVariant(v);
  // fromVariant gives a null document for a value that is neither a map nor a list, such as the
  // plain string "Cola" or an invalid QVariant. Its text would be empty, which does not parse, so
  // such values count as JSON null here.
  if (doc.isNull()) return Json();
  return Json::parse(doc.toJson(QJsonDocument::Compact).toStdString());
}

TEST(MenuMaps, SameJsonAsTheTextRoundTrip) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    QVariant value;
  };
  // Each case is a kind of value where a direct conversion could drift from Qt's text. NaN and the
  // infinities have no JSON form and come out as null.
  const Case cases[] = {
      {"an item", QVariantMap{{"_id", "i1"}, {"name", "Falafel Wrap ✓"}, {"price", 6.5}, {"takeawayPrice", 6},
                              {"vegan", true}, {"ingredients", QStringList{"chickpeas", "tahini"}},
                              {"options", QVariantList{QVariantMap{{"name", "Sauce"}, {"maxChoices", 2}}}}}},
      {"whole and broken numbers",
       QVariantList{3.0, 3.5, -0.0, 10.0, 1e6, 1234567.0, 1e15, 1e20, 0.1, -2.25, 7, qint64(1) << 60, 5u, 1e-7}},
      {"numbers that are none", QVariantList{nan, inf, -inf}},
      {"nulls and empties", QVariantMap{{"a", QVariant()}, {"b", QVariantList{}}, {"c", QVariantMap{}}, {"d", ""}}},
      {"a hash in key order", QVariantHash{{"zeta", 1}, {"alpha", 2}, {"mid", QVariantHash{{"y", 1}, {"b", 2}}}}},
      {"other kinds as Qt writes them",
       QVariantMap{{"address", QUrl("https://x.test/a b.png")}, {"when", QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC)}}},
      {"a list of names", QStringList{"Milk", "Gluten"}},
      {"JSON values inside", QVariantMap{{"tags", QVariant(QJsonArray{"hot", 1.5, 2.0})},
                                         {"spec", QVariant(QJsonObject{{"kcal", 250.0}})}}},
      {"not a map or a list", QVariant(QStringLiteral("Cola"))},
      {"nothing", QVariant()},
  };
  for (const Case& c : cases) {
    const Json direct = jsonOfMaps(c.value);
    const Json expected = roundTrip(c.value);
    // Comparing the dumped text tells an integer from a float, because 3 is written as "3" and a
    // float of the same value as "3.0".
    EXPECT_EQ(direct.dump(), expected.dump()) << c.name;
    // The same kinds of numbers too (an integer is not a whole float).
    EXPECT_EQ(direct, expected) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::kiosk_screens
