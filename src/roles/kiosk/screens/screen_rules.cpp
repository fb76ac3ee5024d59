/*
 * Works out what the kiosk screens show from plain arguments: which keys, allergen names, option
 * groups and pictures appear, and where a flying picture stands. The functions keep no state
 * between calls, apart from the allergen name list, which is built once. For the flight,
 * `flightFrame` eases its value with `easeInOutCubic` and aims at `fallbackTarget` when it has no
 * usable target.
 */
#include "roles/kiosk/screens/screen_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin::kiosk_screens {

double headingLetterSpacing(double size) { return size > 34 ? 2.5 : 5; }

QStringList keyboardRows(bool digits, bool capitals) {
  QStringList rows;
  if (digits) rows << QStringLiteral("1234567890");
  const QStringList letters{QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
  for (const QString& row : letters) rows << (capitals ? row.toUpper() : row);
  return rows;
}

// The shares add up to 15 with the space key and to 9 without it.
QList<BottomKey> bottomKeys(bool noSpace) {
  QList<BottomKey> keys{{QStringLiteral("clear"), QStringLiteral("muted"), 3}};
  if (!noSpace) keys.append({QStringLiteral("space"), QStringLiteral("normal"), 6});
  keys.append({QStringLiteral("backspace"), QStringLiteral("muted"), 3});
  keys.append({QStringLiteral("done"), QStringLiteral("primary"), 3});
  return keys;
}

namespace {

struct AllergenRow {
  const char* en;
  const char* ar;
  const char* de;
  const char* fr;
  const char* es;
  const char* tr;
};

// clang-format off
constexpr AllergenRow kAllergenRows[] = {
    {"Celery", "كرفس", "Sellerie", "Céleri", "Apio", "Kereviz"},
    {"Gluten", "غلوتين", "Gluten", "Gluten", "Gluten", "Gluten"},
    {"Crustaceans", "قشريات", "Krebstiere", "Crustacés", "Crustáceos", "Kabuklu deniz ürünleri"},
    {"Eggs", "بيض", "Eier", "Œufs", "Huevos", "Yumurta"},
    {"Fish", "سمك", "Fisch", "Poisson", "Pescado", "Balık"},
    {"Lupin", "ترمس", "Lupine", "Lupin", "Altramuces", "Acı bakla"},
    {"Milk", "حليب", "Milch", "Lait", "Leche", "Süt"},
    {"Molluscs", "رخويات", "Weichtiere", "Mollusques", "Moluscos", "Yumuşakçalar"},
    {"Mustard", "خردل", "Senf", "Moutarde", "Mostaza", "Hardal"},
    {"Nuts", "مكسرات", "Schalenfrüchte", "Fruits à coque", "Frutos de cáscara", "Sert kabuklu yemişler"},
    {"Peanuts", "فول سوداني", "Erdnüsse", "Arachides", "Cacahuetes", "Yer fıstığı"},
    {"Sesame", "سمسم", "Sesam", "Sésame", "Sésamo", "Susam"},
    {"Soya", "صويا", "Soja", "Soja", "Soja", "Soya"},
    {"Sulphites", "كبريتيت", "Sulfite", "Sulfites", "Sulfitos", "Sülfitler"},
};
// clang-format on

}  // namespace

const QStringList& allergens() {
  // Built on the first call from the table's English column, so the chip order follows the rows.
  static const QStringList names = [] {
    QStringList out;
    for (const auto& row : kAllergenRows) out << QString::fromUtf8(row.en);
    return out;
  }();
  return names;
}

QString allergenLabel(const QString& english, const QString& languageCode) {
  for (const auto& row : kAllergenRows) {
    // The English name is the key and must match exactly: "Milk" with "de" gives "Milch", while
    // "milk" matches no row and comes back unchanged.
    if (english != QLatin1String(row.en)) continue;
    const char* label = row.en;
    if (languageCode == QLatin1String("ar")) label = row.ar;
    else if (languageCode == QLatin1String("de")) label = row.de;
    else if (languageCode == QLatin1String("fr")) label = row.fr;
    else if (languageCode == QLatin1String("es")) label = row.es;
    else if (languageCode == QLatin1String("tr")) label = row.tr;
    return QString::fromUtf8(label);
  }
  return english;
}

QString allergenButtonLabel(const QStringList& chosen) { return chosen.join(QStringLiteral(", ")).toUpper(); }

QStringList toggledAllergen(const QStringList& avoid, const QString& name) {
  QStringList out = avoid;
  if (out.contains(name)) out.removeAll(name);
  else out << name;
  return out;
}

int revealedCount(const GroupTest& isAnswerable, int count, const GroupTest& isHidden, const GroupTest& isAnswered) {
  // With group 0 answered, 1 hidden and 2 answerable, the result is 3. A group that passes none of
  // the tests does not stop the walk, and an empty test function counts as false for each
  // position.
  for (int i = 0; i < count; ++i) {
    if (isHidden && isHidden(i)) continue;
    if (isAnswered && isAnswered(i)) continue;
    if (isAnswerable && isAnswerable(i)) return i + 1;
  }
  return std::max(0, count);
}

double easeInOutCubic(double v) {
  const double t = std::clamp(v, 0.0, 1.0);
  // The halves mirror each other: 0.25 gives 0.0625 and 0.75 gives 0.9375.
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

QRectF fallbackTarget(const QRectF& from) { return {from.center().x(), from.bottom() + 400, 40, 40}; }

FlightFrame flightFrame(double v, const QRectF& from, const std::optional<QRectF>& to) {
  const double t = easeInOutCubic(v);
  // A target without a positive width and height counts as none.
  const QRectF dest = to && to->isValid() ? *to : fallbackTarget(from);
  // The square shrinks to 18% of the starting width, so 200 ends at 36. `arc` is 0 at both ends
  // and 1 at t = 0.5, which lifts the path by 90 px halfway.
  const double side = from.width() * (1 - 0.82 * t);
  const double arc = 1 - (2 * t - 1) * (2 * t - 1);
  const double x = from.center().x() + (dest.center().x() - from.center().x()) * t;
  const double y = from.center().y() + (dest.center().y() - from.center().y()) * t - 90 * arc;
  FlightFrame frame;
  frame.rect = QRectF(x - side / 2, y - side / 2, side, side);
  // Opaque until t = 0.85, then a linear fade: 0.925 gives 0.5.
  frame.opacity = t < 0.85 ? 1.0 : std::clamp(1 - (t - 0.85) / 0.15, 0.0, 1.0);
  frame.radius = 0.22 * side;
  return frame;
}

QStringList heroImages(const QStringList& brandHeroImages, const QString& brandHeroImage,
                       const QList<HeroSource>& items) {
  if (!brandHeroImages.isEmpty()) return brandHeroImages;
  QStringList out;
  QSet<QString> seen;
  const auto take = [&](const QString& raw) {
    // Trimming comes before the duplicate check, so " a.png" and "a.png" count as one picture. The
    // check also drops the featured items when the second loop offers them again.
    const QString address = raw.trimmed();
    if (address.isEmpty() || seen.contains(address)) return;
    seen.insert(address);
    out << address;
  };
  take(brandHeroImage);
  for (const auto& item : items)
    if (item.featured) take(item.image);
  for (const auto& item : items) take(item.image);
  return out.mid(0, 6);
}

int shownPicture(int index, int count) {
  if (count <= 0) return 0;
  // The remainder keeps the sign of `index`: with 5 pictures 7 gives 2, and -1 gives -1, which
  // becomes 4.
  const int i = index % count;
  return i < 0 ? i + count : i;
}

QString headline(bool translated, const QString& screenText, const QString& brandText) {
  return translated ? screenText : brandText;
}

// The limit is inclusive: 3000 ms opens, 2999 does not.
bool holdOpensSetup(qint64 heldMs) { return heldMs >= kSetupHoldMs; }

}  // namespace tavrin::kiosk_screens
