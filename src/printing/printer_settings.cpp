/*
 * Moves the own print head's settings from a printer list in JSON into the preferences, and reads
 * them back for printing. applyPrinterList() picks one entry, repairs or limits its values and
 * stores them. StoredPrinterSettings::head() checks the stored numbers again on each call, because
 * the store may hold values that did not pass through here.
 */
#include "printing/printer_settings.h"

#include "core/platform/preferences.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// A number from JSON truncated to a whole number; anything but a number is absent.
std::optional<std::int64_t> truncated(const Json& obj, std::string_view key) {
  const Json* v = jr::field(obj, key);
  if (!v || !v->is_number()) return std::nullopt;
  return jr::integer(obj, {key});
}

// A whole number from JSON: an integer, or a number without a fraction. Anything else is absent.
std::optional<std::int64_t> wholeNumber(const Json& obj, std::string_view key) {
  const Json* v = jr::field(obj, key);
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 8.0 is accepted as 8 and 8.5 is absent. Infinity equals its own truncation, so it needs the
    // separate finite check.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return jr::clampToInt64(d);
  }
  return jr::integer(obj, {key});
}

}  // namespace

HeadSettings StoredPrinterSettings::head() const {
  // Each value starts at its default and is replaced on its own, so one bad preference does not
  // discard the others.
  HeadSettings h;
  if (auto dots = prefs_.getInt("app.printer.dots"); dots && *dots > 0 && *dots <= HeadSettings::kMaxDots)
    h.dots = int(*dots);
  if (auto density = prefs_.getInt("app.printer.density"); density && *density >= 1 && *density <= 15)
    h.density = int(*density);
  if (auto method = prefs_.getString("app.printer.method"); method && !method->isEmpty()) h.method = *method;
  // Unlike the width, a shift out of range is pulled to the nearest limit: 1500 becomes 1200,
  // while a stored width of 5000 is ignored and the default stays.
  if (auto shift = prefs_.getInt("app.printer.shift"))
    h.shift = int(std::clamp<std::int64_t>(*shift, 0, HeadSettings::kMaxShift));
  return h;
}

QString StoredPrinterSettings::headDesign() const {
  return prefs_.getString("app.printer.template").value_or(QString());
}

QString StoredPrinterSettings::deviceDesign() const {
  return prefs_.getString("device.printer.template").value_or(QStringLiteral("zurezidovi"));
}

bool applyPrinterList(Preferences& prefs, const Json& list) {
  if (!list.is_array()) return false;
  const Json* entry = nullptr;
  for (const auto& item : list) {
    // The first matching entry wins, and later ones are not looked at.
    if (item.is_object() && (jr::trueOnly(item, {"integrated"}) || jr::trueOnly(item, {"local"}))) {
      entry = &item;
      break;
    }
  }
  if (!entry) return false;

  auto dots = truncated(*entry, "dots");
  // A width of 150 is replaced by the paper's standard width, as are zero and negative widths.
  if (!dots || *dots < 200) dots = paper::dotsFor(jr::unlessFalse(*entry, {"wide"}));
  // A width of 5000 is stored as 4096; stored as it is, head() would ignore it and fall back to
  // the default.
  prefs.setInt("app.printer.dots", std::min<std::int64_t>(*dots, HeadSettings::kMaxDots));

  // Density is the one setting left as it was when the entry has no usable value; the others are
  // overwritten with a default.
  if (auto density = wholeNumber(*entry, "density"); density && *density >= 1 && *density <= 15)
    prefs.setInt("app.printer.density", *density);

  prefs.setString("app.printer.method", jr::textOr(*entry, {"method"}, QStringLiteral("auto")));

  const auto shift = truncated(*entry, "shift").value_or(0);
  prefs.setInt("app.printer.shift", std::clamp<std::int64_t>(shift, 0, HeadSettings::kMaxShift));

  prefs.setString("app.printer.template", jr::textOr(*entry, {"template"}));
  return true;
}

}  // namespace tavrin
