/*
 * Turns cloud answers, configured printers and search results into the texts and choices of the
 * printer screen. The common thread is the host:port key: knownFrom files each record under it,
 * and nameOf and knownWidth look it up again, so both sides must spell the key alike. Search
 * results become Found values, which landed merges by their own key as each search reports. All
 * functions work on values passed in and keep nothing between calls.
 */
#include "roles/terminal/diagnostics/printer_rules.h"

#include "core/domain/format.h"

#include <QSet>

#include <cmath>

namespace tavrin::printer_rules {

namespace {

const QString kDevice = QStringLiteral("device");

// A record's port as its key shows it: a whole number as digits, anything else as its text.
QString portText(const Json& record) {
  // A record without a port gets the default, so it still matches a printer configured on 9100.
  const Json* port = jr::field(record, "port");
  if (!port) return QString::number(kPort);
  if (port->is_number()) {
    const double v = port->get<double>();
    // JSON may carry the port as 9100 or 9100.0; both must give "9100" to equal what keyOf builds.
    // The size limit keeps the conversion to a 64-bit integer in range and exact. A value such as
    // 9100.5 falls through and keeps its own text.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
  }
  return jr::textOf(*port);
}

}  // namespace

QString keyOf(const QString& host, int port) { return host + QLatin1Char(':') + QString::number(port); }

KnownPrinters knownFrom(const Json& answer) {
  KnownPrinters out;
  // An answer of another shape gives an empty list, so names fall back and widths count as
  // unknown.
  if (!answer.is_array()) return out;
  for (const Json& record : answer) {
    if (!record.is_object()) continue;
    const Json* host = jr::field(record, "host");
    // An object or a list cannot serve as a host, so that record is passed over while the rest are
    // still read.
    if (!host || host->is_object() || host->is_array()) continue;
    KnownPrinter p;
    p.name = jr::textOr(record, {"name"});
    p.source = jr::textOr(record, {"source"});
    const Json* wide = jr::field(record, "wide");
    // A missing field, a null or a text such as "false" all leave the paper wide; the type is
    // checked before the value is read.
    p.wide = !(wide && wide->is_boolean() && !wide->get<bool>());
    // When two records share a host and port, the later one in the answer replaces the earlier.
    out.insert(jr::textOf(*host) + QLatin1Char(':') + portText(record), p);
  }
  return out;
}

QString nameOf(const KnownPrinters& known, const QString& host, int port, const QString& fallback) {
  const auto it = known.constFind(keyOf(host, port));
  // A known record with an empty name counts as no name, so the caller's fallback is shown instead
  // of a blank.
  if (it == known.constEnd() || it->name.isEmpty()) return fallback;
  return it->source == kDevice ? QStringLiteral("Printer on ") + it->name : it->name;
}

QString shownName(const KnownPrinters& known, const StationPrinter& printer) {
  // A local printer is reached by name and its port would mean nothing to the reader, so only a
  // network printer falls back to host:port.
  return nameOf(known, printer.host(), printer.port(),
                printer.local() ? printer.host() : keyOf(printer.host(), printer.port()));
}

QString paperText(bool wide) { return wide ? QStringLiteral("80mm") : QStringLiteral("58mm"); }

QString entryDetail(const StationPrinter& printer) {
  // The paper width is present for every printer, so the line is never empty; the other parts join
  // only when they apply.
  QStringList parts{paperText(printer.wide())};
  if (!printer.station().isEmpty()) parts << printer.station();
  if (printer.backup()) parts << QStringLiteral("backup");
  if (printer.synced()) parts << QStringLiteral("set from the panel");
  return parts.join(QStringLiteral(" · "));
}

std::optional<bool> knownWidth(const KnownPrinters& known, const QString& host, int port) {
  const auto it = known.constFind(keyOf(host, port));
  // No record means the width is unknown, which is kept apart from a known narrow printer (false).
  if (it == known.constEnd()) return std::nullopt;
  return it->wide;
}

int typedPort(const QString& typed) {
  bool ok = false;
  const qlonglong n = typed.trimmed().toLongLong(&ok);
  // The range is checked on the 64-bit number before it is narrowed to int, so a huge entry cannot
  // wrap into a valid port. " 9101 " gives 9101, while "0", "70000" and "abc" all give 9100.
  if (!ok || n < 1 || n > 65535) return kPort;
  return int(n);
}

std::optional<QString> addressRefusal(const QString& address) {
  // Only the length is judged here: 253 characters pass and 254 are refused.
  if (address.size() > kMaxAddressLength)
    return QStringLiteral("That address is too long for a printer (at most %1 characters).").arg(kMaxAddressLength);
  return std::nullopt;
}

QString printable(const QString& name) {
  QString out = name;
  // One character replaces one character, so the length and the positions of the rest stay the
  // same.
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  return out;
}

// The "star:" prefix keeps a Star identifier from being taken for a network host with the same
// text.
QString Found::key() const { return star ? QStringLiteral("star:") + star->identifier : host; }

QList<Found> starResults(const QList<StarXpandPrinter>& printers) {
  QList<Found> out;
  for (const StarXpandPrinter& p : printers) {
    Found f;
    f.star = p;
    f.title = starLabel(p.model);
    f.subtitle = starName(p.interface) + QStringLiteral(" · ") + p.identifier;
    out << f;
  }
  return out;
}

QList<Found> networkResults(const QStringList& addresses) {
  QList<Found> out;
  for (const QString& a : addresses) {
    // The port keeps its default of kPort, which agrees with the ":9100" written in the subtitle.
    Found f;
    f.host = a;
    f.title = QStringLiteral("Network printer");
    f.subtitle = a + QStringLiteral(":9100");
    out << f;
  }
  return out;
}

QList<Found> landed(const QList<Found>& sofar, const QList<Found>& more) {
  QList<Found> out = sofar;
  // Keys already listed are gathered first, and each new one is added as it is taken, so repeats
  // within the new batch are dropped too. A, B followed by B, C, C gives A, B, C; earlier rows
  // keep their place.
  QSet<QString> seen;
  for (const Found& f : sofar) seen.insert(f.key());
  for (const Found& f : more)
    if (!seen.contains(f.key())) {
      seen.insert(f.key());
      out << f;
    }
  return out;
}

QString foundName(const KnownPrinters& known, const Found& found) {
  // A Star result has no host to look up, so its title is used as it is.
  if (found.star) return found.title;
  return nameOf(known, found.host, kPort, QStringLiteral("Network printer"));
}

QString shareLine(bool on, bool listening) {
  if (!on) return QStringLiteral("Only this device prints on its printer.");
  if (listening)
    return QStringLiteral("Other devices on the shop network can print on it — they find it under Find a printer.");
  return QStringLiteral("Turned on, but this device could not open port 9100. See the log.");
}

QString arrivalsLine(bool on) {
  return on ? QStringLiteral("Every order a waiter or another screen sends is printed here as it arrives, on this "
                             "device's own printer.")
            : QStringLiteral("Orders from other screens print on the kitchen printers only.");
}

QString testTime(const QDateTime& at) {
  // The day is taken from local time, since near midnight the UTC date can differ from the one on
  // the shop's calendar.
  return at.toLocalTime().toString(QStringLiteral("dd/MM")) + QLatin1Char(' ') + format::hhmm(at);
}

Receipt testReceipt(const TestFacts& facts) {
  std::vector<ReceiptLine> lines;
  lines.push_back(ReceiptLine{.text = facts.branch.isEmpty() ? QStringLiteral("Tavrin") : facts.branch,
                              .align = LineAlign::center,
                              .bold = true,
                              .scale = 2});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Printer test"), .align = LineAlign::center});
  lines.push_back(ReceiptLine::rule());
  lines.push_back(ReceiptLine{.text = QStringLiteral("From"),
                              .right = facts.device.isEmpty() ? QStringLiteral("this device") : facts.device});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Printer"), .right = facts.printer});
  // A printer without an address gets no such line, rather than one with an empty right side.
  if (facts.address) lines.push_back(ReceiptLine{.text = QStringLiteral("Address"), .right = *facts.address});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Paper"), .right = paperText(facts.wide)});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Time"), .right = testTime(facts.at)});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Connection"), .right = QStringLiteral("OK")});
  // The feed comes last so that it follows all the printed lines.
  lines.push_back(ReceiptLine{.feed = 6});
  return Receipt(std::move(lines));
}

}  // namespace tavrin::printer_rules
