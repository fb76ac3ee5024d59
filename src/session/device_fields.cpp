/*
 * Expands the field table into the code that loads, compares and clears the fields, so a row is
 * handled here by its marks alone. deviceDefaults() supplies both the fallback for loading and the
 * values that unpairing puts back. The first functions stand apart from the table: they give a
 * discount its caption and a slide its JSON.
 */
#include "session/device_fields.h"

#include "core/platform/preferences.h"

#include <cmath>

namespace tavrin {

QString DiscountRule::label() const {
  QString pct;
  // The range is tested before the cast because converting a double that does not fit a qint64 is
  // undefined. 12.0 prints as "12", while 12.5 goes through floatText.
  if (std::isfinite(percent) && percent == std::floor(percent) && std::fabs(percent) < 1e15)
    pct = QString::number(static_cast<qint64>(percent));
  else
    pct = jr::floatText(percent);
  QString what;
  // An empty category list means the whole bill even when scope holds a text; scope only stands in
  // for a list that has entries.
  if (categories.isEmpty())
    what = QStringLiteral("everything");
  else
    what = scope.isEmpty() ? categories.join(QStringLiteral(", ")) : scope;
  return name + QStringLiteral(" · ") + pct + QStringLiteral("% off ") + what;
}

Json SignageSlide::toJson() const {
  Json j = Json::object();
  j["kind"] = jr::ss(kind);
  if (kind == QLatin1String("item"))
    j["itemId"] = jr::ss(itemId);
  else
    j["url"] = jr::ss(url);
  if (seconds) j["seconds"] = *seconds;
  return j;
}

const DeviceFields& deviceDefaults() {
  static const DeviceFields defaults;
  return defaults;
}

namespace field {

namespace {

QString stored(const Preferences& prefs, const char* key, const QString& fallback) {
  return prefs.getString(key).value_or(fallback);
}
bool stored(const Preferences& prefs, const char* key, bool fallback) { return prefs.getBool(key).value_or(fallback); }
int stored(const Preferences& prefs, const char* key, int fallback) {
  const auto v = prefs.getInt(key);
  return v ? jr::clampToInt(double(*v)) : fallback;
}
double stored(const Preferences& prefs, const char* key, double fallback) {
  return prefs.getDouble(key).value_or(fallback);
}
QStringList stored(const Preferences& prefs, const char* key, const QStringList& fallback) {
  return prefs.getStringList(key).value_or(fallback);
}
// A choice that is either made or not: absent stays absent.
std::optional<bool> stored(const Preferences& prefs, const char* key, const std::optional<bool>&) {
  return prefs.getBool(key);
}

template <Marks M, typename T>
void loadOne(const Preferences& prefs, const char* key, T& value, const T& fallback) {
  // Discarding the call at compile time lets the table hold types without a `stored` overload,
  // such as QSet<QString>, as long as their rows lack kLoad.
  if constexpr ((M & kLoad) != 0) value = stored(prefs, key, fallback);
}

}  // namespace

void loadStored(const Preferences& prefs, DeviceFields& f) {
  const DeviceFields& d = deviceDefaults();
#define TAVRIN_LOAD_FIELD(type, member, fallback, key, marks) loadOne<(marks)>(prefs, key, f.member, d.member);
  TAVRIN_DEVICE_FIELDS(TAVRIN_LOAD_FIELD)
#undef TAVRIN_LOAD_FIELD
}

bool same(const DeviceFields& a, const DeviceFields& b, Marks flags) {
  bool same = true;
// One shared bit is enough to compare a field; flags of 0 compare nothing and give true.
#define TAVRIN_SAME_FIELD(type, member, fallback, key, marks) \
  if (((marks) & flags) != 0) same = same && a.member == b.member;
  TAVRIN_DEVICE_FIELDS(TAVRIN_SAME_FIELD)
#undef TAVRIN_SAME_FIELD
  return same;
}

void clearForUnpair(DeviceFields& f) {
  const DeviceFields& d = deviceDefaults();
#define TAVRIN_CLEAR_FIELD(type, member, fallback, key, marks) \
  if constexpr (((marks) & kClear) != 0) f.member = d.member;
  TAVRIN_DEVICE_FIELDS(TAVRIN_CLEAR_FIELD)
#undef TAVRIN_CLEAR_FIELD
}

}  // namespace field

}  // namespace tavrin
