// The one set of named colours: every name of the table reaches the screens with its colour, no colour has two
// names, and the looks built on it (the dark look, the light till theme, the brand's first colours) take their
// colours from it.
#include "ui/app_palette.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSet>

using namespace tavrin;

namespace {

// The colour properties of an object's class, by name.
QHash<QString, QColor> colourProperties(const QObject& o) {
  QHash<QString, QColor> out;
  const QMetaObject* mo = o.metaObject();
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    if (p.metaType() == QMetaType::fromType<QColor>()) out.insert(QString::fromLatin1(p.name()), p.read(&o).value<QColor>());
  }
  return out;
}

TEST(AppPaletteTest, EveryNameReachesTheScreensWithItsColourAndNoColourHasTwoNames) {
  const AppPalette palette;
  const QHash<QString, QColor> shown = colourProperties(palette);
  QSet<QRgb> values;
  for (const auto& [name, argb] : AppPalette::table()) {
    ASSERT_TRUE(shown.contains(QString::fromLatin1(name))) << name << " has no property";
    EXPECT_EQ(shown.value(QString::fromLatin1(name)).rgba(), argb) << name;
    EXPECT_FALSE(values.contains(argb)) << name << " names a colour that has a name already";
    values.insert(argb);
  }
  EXPECT_EQ(shown.size(), qsizetype(AppPalette::table().size())) << "a property that is not in the table";
}

TEST(AppPaletteTest, TheLooksTakeTheirColoursFromIt) {
  QSet<QRgb> values;
  for (const auto& [name, argb] : AppPalette::table()) values.insert(argb);
  const AppTheme theme;
  const QHash<QString, QColor> looks = colourProperties(theme);
  EXPECT_GE(looks.size(), 15);
  for (auto it = looks.cbegin(); it != looks.cend(); ++it)
    EXPECT_TRUE(values.contains(it.value().rgba())) << it.key().toStdString() << " is not a colour of the palette";
  EXPECT_TRUE(values.contains(AppColors::kDefaultPrimary));
  EXPECT_TRUE(values.contains(AppColors::kDefaultAccent));
}

}  // namespace
