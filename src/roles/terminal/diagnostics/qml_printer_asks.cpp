/*
 * Puts each printer question to the user by opening a dialog over the asking screen, waiting for
 * it to close and turning its loosely typed answer into the type the caller expects. Every
 * question follows the same path: copy the guarded screen pointer, await the sheet, then check the
 * answer before converting it. The coroutines use no member after the wait.
 */
#include "roles/terminal/diagnostics/qml_printer_asks.h"

#include "roles/terminal/diagnostics/printer_rules.h"
#include "ui/sheets.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

QUrl dialog(const char* file) { return QUrl(QStringLiteral("qrc:/Tavrin/Diagnostics/") + QString::fromLatin1(file)); }

// The properties of each dialog (built outside the coroutines: braced lists of string literals do not compile
// inside one with this compiler).
QVariantMap replaceProps() {
  return {{QStringLiteral("title"), QStringLiteral("Replace this device's printer?")},
          {QStringLiteral("text"), QStringLiteral("A device prints on one printer. The one it uses now will be removed.")},
          {QStringLiteral("cancelText"), QStringLiteral("Cancel")},
          {QStringLiteral("confirmText"), QStringLiteral("Replace")}};
}
QVariantMap namesProps(const QStringList& names) {
  QStringList shown;
  shown.reserve(names.size());
  // Only the shown texts are altered; the order and count stay the same, so a row's index still
  // points at the real name.
  for (const QString& n : names) shown << printer_rules::printable(n);
  return {{QStringLiteral("names"), shown}};
}

}  // namespace

QCoro::Task<bool> QmlPrinterAsks::confirmReplace() {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::open(screen, QStringLiteral("ConfirmDialog.qml"), replaceProps());
  // A missing answer counts as a no, so dismissing the dialog never replaces the printer.
  co_return answer && answer->toBool();
}

QCoro::Task<std::optional<bool>> QmlPrinterAsks::paperWidth() {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("PrinterWidthDialog.qml"), QVariantMap());
  // An empty value must be caught here, because toBool would turn it into false and that means 58
  // mm paper.
  if (!answer || !answer->isValid() || answer->isNull()) co_return std::nullopt;
  co_return answer->toBool();
}

QCoro::Task<std::optional<AddressAnswer>> QmlPrinterAsks::address() {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("PrinterAddressDialog.qml"), QVariantMap());
  if (!answer) co_return std::nullopt;
  // Text fields absent from the answer come out empty, and an absent "wide" means wide paper. The
  // port stays as typed and is not checked here.
  const QVariantMap m = answer->toMap();
  co_return AddressAnswer{m.value(QStringLiteral("address")).toString(), m.value(QStringLiteral("port")).toString(),
                          m.value(QStringLiteral("wide"), true).toBool()};
}

QCoro::Task<std::optional<QString>> QmlPrinterAsks::installed(QStringList names) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("PrinterListDialog.qml"), namesProps(names));
  if (!answer) co_return std::nullopt;
  bool ok = false;
  const int index = answer->toInt(&ok);
  // The dialog answers with a row number. Anything that is not a number, or lies outside the list,
  // counts as no choice, which also guards the access below.
  if (!ok || index < 0 || index >= names.size()) co_return std::nullopt;
  // The original name is returned, not the shown one, where control characters were replaced by
  // "?".
  co_return names.at(index);
}

}  // namespace tavrin
