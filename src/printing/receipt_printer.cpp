/*
 * Prints a receipt on the device's own roll through a native channel and turns the replies into a
 * PrintResult. print() tries its paths in order: characters for a serial head, lines as maps for a
 * bitmap head or on request, then bytes, and last the lines as maps for a head that is not
 * ESC/POS. A failed byte call leaves the ticket free for another path or printer, but one that
 * succeeds without a clear yes ends as unconfirmed, so that the ticket is not printed twice. What
 * serialRoll() learns about the head is kept for later prints.
 */
#include "printing/receipt_printer.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "printing/escpos.h"
#include "printing/paper.h"
#include "printing/printer_settings.h"

#include <QVariantList>

namespace tavrin {

namespace {

const QString kPrint = QStringLiteral("print");

// No native side behind the channel, or one that does not know the method.
bool isMissing(const MethodResult& r) {
  return r.kind == MethodResult::Kind::MissingHandler || r.kind == MethodResult::Kind::NotImplemented;
}

// The text of a failed call.
QString failureText(const MethodResult& r, const QString& method) {
  if (isMissing(r))
    return QStringLiteral("No implementation found for method %1 on channel %2")
        .arg(method, QString::fromLatin1(ReceiptPrinter::kChannel));
  if (r.message.isEmpty()) return r.code;
  return r.code.isEmpty() ? r.message : r.code + QStringLiteral(": ") + r.message;
}

// The message of a platform error, as the screen shows it.
QString errorMessage(const MethodResult& r) { return r.message.isEmpty() ? r.code : r.message; }

// An answer of the native side read as {"ok": bool?, "message": text?}. `valid` is false when the answer, or its
// "ok" or "message", is of a kind that cannot be read as such.
struct Answer {
  bool valid = true;
  // Unset when the reply has no "ok" or a null one; the callers read that as not confirmed.
  std::optional<bool> ok;
  std::optional<QString> message;
  // Why `valid` is false, worded for the log; empty for a valid answer.
  QString fault;
};

Answer readAnswer(const QVariant& value) {
  Answer a;
  // An empty reply is valid with both fields unset, which keeps "said nothing" apart from "said
  // something unreadable".
  if (!value.isValid() || value.isNull()) return a;
  if (value.typeId() != QMetaType::QVariantMap) {
    a.valid = false;
    a.fault = QStringLiteral("the answer is not a map");
    return a;
  }
  const QVariantMap map = value.toMap();
  const QVariant ok = map.value(QStringLiteral("ok"));
  if (ok.isValid() && !ok.isNull()) {
    // Nothing is converted: {"ok": 1} makes the answer invalid instead of counting as true.
    if (ok.typeId() != QMetaType::Bool) {
      a.valid = false;
      a.fault = QStringLiteral("\"ok\" is not a boolean");
      return a;
    }
    a.ok = ok.toBool();
  }
  const QVariant message = map.value(QStringLiteral("message"));
  if (message.isValid() && !message.isNull()) {
    // `ok` is already filled in at this point, so {"ok": true, "message": 5} comes back with ok
    // true and valid false. Callers must test `valid` before they use `ok`.
    if (message.typeId() != QMetaType::QString) {
      a.valid = false;
      a.fault = QStringLiteral("\"message\" is not text");
      return a;
    }
    a.message = message.toString();
  }
  return a;
}

QVariantList lineMaps(const Receipt& receipt) {
  QVariantList maps;
  maps.reserve(qsizetype(receipt.lines().size()));
  for (const auto& line : receipt.lines()) maps.push_back(ReceiptPrinter::lineToMap(line));
  return maps;
}

}  // namespace

ReceiptPrinter::ReceiptPrinter(const NativeChannels& channels, const PrinterSettings& settings, DevLog& log)
    : channels_(channels), settings_(settings), log_(log) {}

// Tests the fields so that a line gets the same kind as from ReceiptLine::kind(): modules win over
// a divider, a divider over a right column, and a row may have an empty text. The "type" entry
// tells the native side which other keys to expect, so a new kind needs a change on both sides.
QVariantMap ReceiptPrinter::lineToMap(const ReceiptLine& line) {
  if (line.modules) {
    QVariantList rows;
    for (const auto& row : *line.modules) {
      QVariantList cells;
      cells.reserve(qsizetype(row.size()));
      for (bool dark : row) cells.push_back(dark ? 1 : 0);
      rows.push_back(cells);
    }
    return {{QStringLiteral("type"), QStringLiteral("qr")}, {QStringLiteral("modules"), rows}};
  }
  if (line.divider) return {{QStringLiteral("type"), QStringLiteral("divider")}};
  if (line.right)
    return {{QStringLiteral("type"), QStringLiteral("row")},
            {QStringLiteral("text"), line.text},
            {QStringLiteral("right"), *line.right},
            {QStringLiteral("bold"), line.bold}};
  if (!line.text.isEmpty())
    return {{QStringLiteral("type"), QStringLiteral("text")},   {QStringLiteral("text"), line.text},
            {QStringLiteral("align"), int(line.align)},         {QStringLiteral("bold"), line.bold},
            {QStringLiteral("scale"), line.scale},              {QStringLiteral("feed"), line.feed},
            {QStringLiteral("boxed"), line.boxed}};
  // Same rule as ReceiptLine::blankLines(): a feed of 0 goes out as 1, a feed of 3 stays 3.
  return {{QStringLiteral("type"), QStringLiteral("feed")}, {QStringLiteral("feed"), line.feed > 1 ? line.feed : 1}};
}

// Hands the lines over as maps and answers printed or notSent, not unconfirmed: a reply without a
// true "ok", or one that cannot be read, counts as notSent and leaves the ticket free for another
// printer.
PrintResult ReceiptPrinter::viaBitmap(const Receipt& receipt, int dots, int density) const {
  log_.add(kPrint, QStringLiteral("the vendor roll took it"),
           QStringLiteral("%1 line(s), %2px wide, darkness %3").arg(receipt.lines().size()).arg(dots).arg(density));
  const QString method = QStringLiteral("printReceipt");
  const MethodResult r = channels_.invoke(QString::fromLatin1(kChannel), method,
                                          QVariantMap{{QStringLiteral("lines"), lineMaps(receipt)},
                                                      {QStringLiteral("dots"), dots},
                                                      {QStringLiteral("density"), density}});
  if (!r.isSuccess()) {
    const QString failure = failureText(r, method);
    log_.add(kPrint, QStringLiteral("the vendor roll would not take it"), failure);
    return PrintResult(PrintOutcome::notSent, failure);
  }
  const Answer a = readAnswer(r.value);
  const QString message = a.valid && a.message ? *a.message : QStringLiteral("Unknown response");
  return PrintResult(a.valid && a.ok.value_or(false) ? PrintOutcome::printed : PrintOutcome::notSent, message);
}

// Asks the native side whether the head is serial and remembers the answer in serial_, so that
// later prints skip the call. A successful reply that is not a boolean is remembered as false.
QCoro::Task<bool> ReceiptPrinter::serialRoll() {
  if (serial_) co_return *serial_;
  const MethodResult r = channels_.invoke(QString::fromLatin1(kChannel), QStringLiteral("serialRoll"));
  if (r.isSuccess()) {
    serial_ = r.value.typeId() == QMetaType::Bool && r.value.toBool();
    co_return *serial_;
  }
  // A missing handler or method is remembered as "not serial". Any other error may pass, so it
  // answers false just this once and the next print asks again.
  if (isMissing(r)) serial_ = false;
  co_return false;
}

// Asks afresh on each call. A failed probe, an empty reply and a reply without a true "ok" all
// count as not available.
QCoro::Task<bool> ReceiptPrinter::available() const {
  const MethodResult r = channels_.invoke(QString::fromLatin1(kChannel), QStringLiteral("probe"));
  if (!r.isSuccess()) co_return false;
  const Answer a = readAnswer(r.value);
  co_return a.valid && a.ok.value_or(false);
}

// Sends ready-made bytes and reports whether the roll refused them. It is more lenient than
// print(): an empty reply counts as success here, where print() would call it unconfirmed.
QCoro::Task<bool> ReceiptPrinter::printRaw(QByteArray bytes) const {
  const QString method = QStringLiteral("printBytes");
  const MethodResult r =
      channels_.invoke(QString::fromLatin1(kChannel), method, QVariantMap{{QStringLiteral("bytes"), bytes}});
  if (!r.isSuccess()) {
    log_.add(kPrint, QStringLiteral("the roll would not take the bytes"), failureText(r, method));
    co_return false;
  }
  if (!r.value.isValid() || r.value.isNull()) co_return true;
  if (r.value.typeId() != QMetaType::QVariantMap) co_return false;
  const QVariant ok = r.value.toMap().value(QStringLiteral("ok"));
  // Only an explicit false refuses: a map without "ok", or with an "ok" that is not a boolean,
  // still answers true.
  co_return !(ok.typeId() == QMetaType::Bool && !ok.toBool());
}

// The receipt and the options are taken by value because the coroutine may suspend at co_await; a
// reference could outlive the caller's object.
QCoro::Task<PrintResult> ReceiptPrinter::print(Receipt receipt, ReceiptPrintOptions options) {
  const HeadSettings head = settings_.head();
  // A width in the options overrides the head's own; the same value sets the columns of the text
  // renderings and the dots of the raster.
  const int w = options.width.value_or(head.dots);
  const int columns = paper::columnsFor(w);
  const int lineCount = int(receipt.lines().size());
  const QString channel = QString::fromLatin1(kChannel);
  const QString printBytes = QStringLiteral("printBytes");
  const QString printReceipt = QStringLiteral("printReceipt");

  // A serial head always gets character bytes.
  if (co_await serialRoll()) {
    // Bytes the caller has already drawn go out as they are, here and in the byte path below; the
    // receipt then supplies just the line count for the log.
    const QByteArray bytes = options.drawn ? *options.drawn : EscPos::renderSerialText(receipt, columns);
    log_.add(kPrint, QStringLiteral("characters to the serial head"),
             QStringLiteral("%1 bytes, %2 line(s)").arg(bytes.size()).arg(lineCount));
    const MethodResult r = channels_.invoke(channel, printBytes,
                                            QVariantMap{{QStringLiteral("bytes"), bytes},
                                                        {QStringLiteral("density"), head.density}});
    if (!r.isSuccess())
      co_return PrintResult(PrintOutcome::notSent,
                            QStringLiteral("The serial printer would not open: ") + failureText(r, printBytes));
    const Answer a = readAnswer(r.value);
    if (a.valid && a.ok.value_or(false))
      co_return PrintResult(PrintOutcome::printed, a.message.value_or(QStringLiteral("Printed")));
    // The call succeeded, so characters may already be on the paper: without a clear yes the
    // result must be unconfirmed, not notSent, or the caller could print the ticket a second time
    // elsewhere.
    co_return PrintResult(PrintOutcome::unconfirmed,
                          a.valid && a.message ? *a.message : QStringLiteral("The printer did not confirm"));
  }

  // Drawn bytes cannot be expressed as lines, so they skip this path and the next and go straight
  // to the byte path.
  if (!options.drawn && head.isBitmap()) co_return viaBitmap(receipt, w, head.density);

  if (!options.drawn && options.ownRoll) {
    const MethodResult r = channels_.invoke(channel, printReceipt,
                                            QVariantMap{{QStringLiteral("lines"), lineMaps(receipt)},
                                                        {QStringLiteral("width"), w},
                                                        {QStringLiteral("dots"), w},
                                                        {QStringLiteral("density"), head.density}});
    // Only a confirmed print returns from this block. A refusal, an unreadable reply and a failed
    // call all go on to the bytes below; a missing method does so without a log entry.
    if (r.isSuccess()) {
      const Answer a = readAnswer(r.value);
      if (a.valid) {
        const bool ok = a.ok.value_or(false);
        if (ok) log_.add(kPrint, QStringLiteral("the head drew it itself"), a.message);
        else log_.add(kPrint, QStringLiteral("own head refused"), a.message, LogLevel::warn);
        if (ok) co_return PrintResult(PrintOutcome::printed, a.message.value_or(QStringLiteral("Printed")));
      } else {
        log_.add(kPrint, QStringLiteral("own head threw — falling back to the raster"), a.fault, LogLevel::warn);
      }
    } else if (!isMissing(r)) {
      log_.add(kPrint, QStringLiteral("own head threw — falling back to the raster"), failureText(r, printReceipt),
               LogLevel::warn);
    }
  }

  QByteArray bytes;
  QString tooLong;
  // Drawn bytes come first, then text, then the raster. The raster alone can report through
  // `tooLong` that it has nothing to send.
  if (options.drawn) bytes = *options.drawn;
  else if (options.asText) bytes = EscPos::renderText(receipt, columns);
  else bytes = EscPos::render(receipt, w, head.shift, &tooLong);

  if (!tooLong.isEmpty()) {
    // No raster to send: nothing reaches the roll, and the head may still draw the lines itself below.
    log_.add(kPrint, QString::fromLatin1(EscPos::kTooLong), tooLong, LogLevel::warn);
  } else {
    log_.add(kPrint, QStringLiteral("bytes to the roll"),
             QStringLiteral("%1 bytes, %2 line(s), %3px wide").arg(bytes.size()).arg(lineCount).arg(w));
    const MethodResult sent = channels_.invoke(channel, printBytes,
                                               QVariantMap{{QStringLiteral("bytes"), bytes},
                                                           {QStringLiteral("density"), head.density}});
    // From here on each branch returns, because the roll has accepted the bytes and any further
    // path could print the ticket twice. Only a failed call leaves this block and reaches the
    // steps below.
    if (sent.isSuccess()) {
      const Answer a = readAnswer(sent.value);
      if (!a.valid) {
        // The bytes went over; whatever the roll did with them, nothing else may print this ticket.
        log_.add(kPrint, QStringLiteral("sent, then the roll threw — NOT trying anywhere else"), a.fault,
                 LogLevel::warn);
        co_return PrintResult(PrintOutcome::unconfirmed, QStringLiteral("Sent, but the printer did not answer"));
      }
      if (a.ok.value_or(false)) {
        log_.add(kPrint, QStringLiteral("the roll confirmed it"), a.message.value_or(QStringLiteral("printed")));
        co_return PrintResult(PrintOutcome::printed, a.message.value_or(QStringLiteral("Printed")));
      }
      const QString text = a.message.value_or(QStringLiteral("The printer did not confirm"));
      log_.add(kPrint, QStringLiteral("sent, no confirmation — NOT trying anywhere else"), text, LogLevel::warn);
      co_return PrintResult(PrintOutcome::unconfirmed, text);
    }

    if (isMissing(sent))
      log_.add(kPrint, QStringLiteral("no printer bridge on this platform"),
               failureText(sent, printBytes) + QStringLiteral(" — the network or the spooler is the way here"));
    else
      log_.add(kPrint, QStringLiteral("nothing reached the roll"),
               failureText(sent, printBytes) + QStringLiteral(" — a fallback is safe from here"));
  }

  // An ESC/POS head has had its chance with the bytes, so its ticket ends here as notSent and the
  // caller may try another printer.
  if (head.isEscPos())
    co_return PrintResult(PrintOutcome::notSent, QStringLiteral("The roll would not take ESC/POS bytes"));

  // Last attempt, reached when no bytes were accepted or the raster was too long: the native side
  // is asked to draw the lines. A reply without a true "ok" is notSent here, as in viaBitmap().
  const MethodResult drawnByHead = channels_.invoke(channel, printReceipt,
                                                    QVariantMap{{QStringLiteral("lines"), lineMaps(receipt)},
                                                                {QStringLiteral("dots"), w},
                                                                {QStringLiteral("density"), head.density}});
  if (drawnByHead.isSuccess()) {
    const Answer a = readAnswer(drawnByHead.value);
    const QString message = a.valid && a.message ? *a.message : QStringLiteral("Unknown response");
    co_return PrintResult(a.valid && a.ok.value_or(false) ? PrintOutcome::printed : PrintOutcome::notSent,
                          message);
  }
  // The one place that sets noPrinter: the native side does not offer the drawing call either, so
  // the device has no roll to print on. Other errors keep the flag false and carry the platform's
  // own message.
  if (isMissing(drawnByHead))
    co_return PrintResult(PrintOutcome::notSent, QStringLiteral("No printer on this device"), true);
  co_return PrintResult(PrintOutcome::notSent, QStringLiteral("Print error: ") + errorMessage(drawnByHead));
}

}  // namespace tavrin
