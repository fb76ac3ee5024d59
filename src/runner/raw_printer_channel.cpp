/*
 * Answers the raw-printer channel by turning each call into steps on a Spooler. A "print" call is
 * checked first, then run as one job, and the text of the step that failed travels back as the
 * message of a "print_failed" error. The installed handler shares ownership of the spooler, so the
 * spooler lives at least as long as the handler does.
 */
#include "runner/raw_printer_channel.h"

#include <QVariantMap>

namespace tavrin::runner {

std::optional<QString> printRaw(Spooler& spooler, const QString& printer, const QByteArray& bytes) {
  if (!spooler.open(printer)) return QStringLiteral("cannot open printer");
  std::optional<QString> failure;
  if (!spooler.startDoc(QString::fromLatin1(kRawJobName), QString::fromLatin1(kRawDataType))) {
    failure = QStringLiteral("StartDocPrinter failed");
  } else if (!spooler.startPage()) {
    failure = QStringLiteral("StartPagePrinter failed");
    // The document was already started, so it is ended here; no page was, so endPage is left out.
    spooler.endDoc();
  } else {
    // A short count fails just as -1 does: 200 taken of 300 bytes gives "write failed".
    if (spooler.write(bytes) != bytes.size()) failure = QStringLiteral("write failed");
    // The page and the document are ended even after a failed write, so the spooler prints what it took.
    spooler.endPage();
    spooler.endDoc();
  }
  // Reached on each path after a successful open, so the printer is released whichever step
  // failed.
  spooler.close();
  return failure;
}

MethodResult handleRawPrinter(Spooler& spooler, const QString& method, const QVariant& argument) {
  // The argument is ignored here, and an empty list still counts as success.
  if (method == QLatin1String("list")) return MethodResult::success(spooler.printers());
  if (method != QLatin1String("print")) return MethodResult::notImplemented();
  if (argument.typeId() != QMetaType::QVariantMap)
    return MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("expected a map"));
  const QVariantMap map = argument.toMap();
  const QVariant printerValue = map.value(QStringLiteral("printer"));
  const QVariant bytesValue = map.value(QStringLiteral("bytes"));
  // A printer that is not text, or bytes that are not a byte array, count as missing.
  const QString printer = printerValue.typeId() == QMetaType::QString ? printerValue.toString() : QString();
  const QByteArray bytes = bytesValue.typeId() == QMetaType::QByteArray ? bytesValue.toByteArray() : QByteArray();
  // Wrong types were turned into empty values above, so this one test covers missing, mistyped and
  // empty input before the spooler is touched.
  if (printer.isEmpty() || bytes.isEmpty())
    return MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("printer and bytes are required"));
  if (auto failure = printRaw(spooler, printer, bytes))
    return MethodResult::error(QStringLiteral("print_failed"), *failure);
  return MethodResult::success(true);
}

void installRawPrinterChannel(NativeChannels& channels, std::shared_ptr<Spooler> spooler) {
  if (!spooler) spooler = std::shared_ptr<Spooler>(makeSystemSpooler());
  channels.setHandler(QString::fromLatin1(kRawPrinterChannel), [spooler](const QString& method, const QVariant& argument) {
    return handleRawPrinter(*spooler, method, argument);
  });
}

}  // namespace tavrin::runner
