#pragma once
// The printer screen's questions answered on screen: the shared confirmation and this module's dialogs (the
// paper width, "Add by address", the computer's printers), each over the screen that asks. A question whose
// screen has gone answers nothing.

#include "roles/terminal/diagnostics/printer_asks.h"

#include <QPointer>
#include <QQuickItem>

namespace tavrin {

class QmlPrinterAsks : public PrinterAsks {
 public:
  explicit QmlPrinterAsks(QQuickItem* screen) : screen_(screen) {}

  QCoro::Task<bool> confirmReplace() override;
  QCoro::Task<std::optional<bool>> paperWidth() override;
  QCoro::Task<std::optional<AddressAnswer>> address() override;
  QCoro::Task<std::optional<QString>> installed(QStringList names) override;

 private:
  QPointer<QQuickItem> screen_;
};

}  // namespace tavrin
