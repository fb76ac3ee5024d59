#include "printing/printer_settings.h"

#include "core/preferences.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

const PrinterSettings*& installed() {
  static const PrinterSettings* settings = nullptr;
  return settings;
}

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
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return jr::clampToInt64(d);
  }
  return jr::integer(obj, {key});
}

}  // namespace

const PrinterSettings& PrinterSettings::get() {
  static const StoredPrinterSettings stored;
  const PrinterSettings* s = installed();
  return s ? *s : stored;
}

void PrinterSettings::install(const PrinterSettings* settings) { installed() = settings; }

HeadSettings StoredPrinterSettings::head() const {
  auto& prefs = Preferences::instance();
  HeadSettings h;
  // At most 4096 dots: an absurd width (from the cloud) would allocate a huge raster for every ticket.
  if (auto dots = prefs.getInt("app.printer.dots"); dots && *dots > 0 && *dots <= 4096) h.dots = int(*dots);
  if (auto density = prefs.getInt("app.printer.density"); density && *density >= 1 && *density <= 15)
    h.density = int(*density);
  if (auto method = prefs.getString("app.printer.method"); method && !method->isEmpty()) h.method = *method;
  if (auto shift = prefs.getInt("app.printer.shift"))
    h.shift = int(std::clamp<std::int64_t>(*shift, 0, HeadSettings::kMaxShift));
  return h;
}

QString StoredPrinterSettings::headDesign() const {
  return Preferences::instance().getString("app.printer.template").value_or(QString());
}

QString StoredPrinterSettings::deviceDesign() const {
  auto name = Preferences::instance().getString("device.printer.template");
  return name ? *name : QStringLiteral("zurezidovi");
}

bool StoredPrinterSettings::applyPrinterList(const Json& list) {
  if (!list.is_array()) return false;
  const Json* entry = nullptr;
  for (const auto& item : list) {
    if (item.is_object() && (jr::trueOnly(item, {"integrated"}) || jr::trueOnly(item, {"local"}))) {
      entry = &item;
      break;
    }
  }
  if (!entry) return false;
  auto& prefs = Preferences::instance();

  auto dots = truncated(*entry, "dots");
  if (!dots || *dots < 200) dots = jr::unlessFalse(*entry, {"wide"}) ? 576 : 384;
  // Capped at 4096 dots: an absurd width from the cloud would allocate a huge raster for every ticket.
  prefs.setInt("app.printer.dots", std::min<std::int64_t>(*dots, 4096));

  if (auto density = wholeNumber(*entry, "density"); density && *density >= 1 && *density <= 15)
    prefs.setInt("app.printer.density", *density);

  prefs.setString("app.printer.method", jr::textOr(*entry, {"method"}, QStringLiteral("auto")));

  const auto shift = truncated(*entry, "shift").value_or(0);
  prefs.setInt("app.printer.shift", std::clamp<std::int64_t>(shift, 0, HeadSettings::kMaxShift));

  prefs.setString("app.printer.template", jr::textOr(*entry, {"template"}));
  return true;
}

}  // namespace tavrin
