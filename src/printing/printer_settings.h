#pragma once
// The device's own print-head settings and design names, as the printing code reads them on every print.
//
// The device session keeps these values; until it takes them over, `StoredPrinterSettings` reads the preferences
// keys "app.printer.dots", "app.printer.density", "app.printer.method", "app.printer.shift",
// "app.printer.template" and "device.printer.template" on every call. Tests hand in fixed values.

#include "core/domain/json.h"
#include "printing/paper.h"

#include <QString>

namespace tavrin {

class Preferences;

// How the own roll is driven: "auto" tries everything, "bitmap" lets the native side draw the lines and tries
// nothing else, "escpos" sends bytes only.
struct HeadSettings {
  int dots = paper::kNarrowDots;   // the own roll's width in dots
  int density = 8;                 // print darkness, 1 to 15
  QString method = QStringLiteral("auto");
  int shift = 0;                   // raster shift in whole dots, 0 to 1200

  static constexpr int kMaxShift = 1200;
  // A wider head than this is not believed: every ticket would allocate a huge raster.
  static constexpr int kMaxDots = 4096;

  bool isBitmap() const { return method == QLatin1String("bitmap"); }
  bool isEscPos() const { return method == QLatin1String("escpos"); }
};

class PrinterSettings {
 public:
  virtual ~PrinterSettings() = default;
  virtual HeadSettings head() const = 0;
  // The own print head's design name ("app.printer.template"); empty when none.
  virtual QString headDesign() const = 0;
  // The device's printer design name ("device.printer.template"); "zurezidovi" when never set.
  virtual QString deviceDesign() const = 0;
};

// The preferences store, read on every call; a missing or unreadable value keeps its default.
class StoredPrinterSettings : public PrinterSettings {
 public:
  explicit StoredPrinterSettings(const Preferences& prefs) : prefs_(prefs) {}

  HeadSettings head() const override;
  QString headDesign() const override;
  QString deviceDesign() const override;

 private:
  const Preferences& prefs_;
};

// The printer list of the device profile or the branch policy ("stationPrinters") carries the own head's settings
// in its first object entry that is "integrated" or "local": dots ("dots", else 384 for a 58 mm entry and 576
// otherwise when missing or below 200), density (1 to 15, else unchanged), method ("auto" when missing), shift
// (held between 0 and 1200, 0 when missing) and the head's design name ("template"). They are written to the
// preferences. A list without such an entry changes nothing; answers whether one was found.
bool applyPrinterList(Preferences& prefs, const Json& list);

// Fixed values, for tests.
class FixedPrinterSettings : public PrinterSettings {
 public:
  HeadSettings headSettings;
  QString headDesignName;
  QString deviceDesignName = QStringLiteral("zurezidovi");

  HeadSettings head() const override { return headSettings; }
  QString headDesign() const override { return headDesignName; }
  QString deviceDesign() const override { return deviceDesignName; }
};

}  // namespace tavrin
