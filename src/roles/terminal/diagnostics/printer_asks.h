#pragma once
// The questions the printer screen asks: replacing the device's printer, the paper's width, a printer by address
// and one of the computer's printers. The screen answers them with its dialogs (`QmlPrinterAsks`); tests answer
// them from a script. Each completes when its dialog has closed; none (or false) when it was dismissed or its
// screen went.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

// "Use this printer" of "Add by address": the fields as typed.
struct AddressAnswer {
  QString address;
  QString port;
  bool wide = true;
};

class PrinterAsks {
 public:
  virtual ~PrinterAsks() = default;
  // "Replace this device's printer?"; true for "Replace".
  virtual QCoro::Task<bool> confirmReplace() = 0;
  // "Paper width": true for 80 mm, false for 58 mm.
  virtual QCoro::Task<std::optional<bool>> paperWidth() = 0;
  virtual QCoro::Task<std::optional<AddressAnswer>> address() = 0;
  // "Printers on this computer": the name picked.
  virtual QCoro::Task<std::optional<QString>> installed(QStringList names) = 0;
};

}  // namespace tavrin
