#pragma once
// The hub's own kitchen ticket: a 48-column ticket written directly as ESC/POS character bytes (code page 437, whose
// box-drawing glyphs frame each item), and its sends to the shop's network kitchen printers over raw TCP. The hub
// prints every order it takes at once with it, without the ticket designs, the routing and the printer checks of
// the rest of printing.
//
// Order text (names, notes, options, the shop and sender names) is cleaned before it is laid out: control
// characters are dropped, so no order can carry printer commands, and every letter is written in the printer's
// code page (é is 0x82 there) or folded to its plain letter.

#include "core/domain/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin::lan_printer {

// One network printer of the hub (not the station printer of the printing area).
struct StationPrinter {
  QString host;
  int port = 9100;
  QSet<QString> stations;  // lower-case; empty: every station
  bool does(const QString& station) const;
};

// The outcome of one send.
struct PrintResult {
  QString host;
  int port = 0;
  bool ok = false;
  std::optional<QString> error;
};

struct Cmd {
  static QByteArray feed();             // ESC d 3
  static QByteArray spacing(int dots);  // ESC 3 n
};

using Log = std::function<void(const QString&)>;

// Sends the ticket of each station group to the printers that serve it (every printer when none does), one after
// another. Throws JsonError when an item's "quantity" or "seat" is not a number or its options are not a list;
// earlier sends stand.
// The printers a hub ticket goes to: those that serve the kitchen, or every one when none does.
std::vector<StationPrinter> kitchenTargets(const std::vector<StationPrinter>& printers);
// "host:port", as the journal names a printer that took a ticket.
QString printerKey(const QString& host, int port);
QCoro::Task<std::vector<PrintResult>> printOrder(Json order, QString shopName, Log log,
                                                 std::vector<StationPrinter> printers, QString from, QDateTime now,
                                                 int timeoutMs = 5000);

// Opens a TCP connection (at most `timeoutMs`), writes every byte (at most `timeoutMs`) and closes. Never throws.
QCoro::Task<PrintResult> send(StationPrinter printer, QByteArray bytes, int timeoutMs = 5000);

// The ticket bytes for the given items of `order`; `now` is the time printed when the order carries none.
QByteArray ticket(const QString& shopName, const Json& items, const Json& order, const QString& from,
                  const QDateTime& now);
// The boxes of all items, as bytes.
QByteArray itemsSection(const Json& items);

// Order text made safe for the ticket: line breaks and other blanks become spaces, control characters are dropped,
// dashes, curly quotes, "…" and "€" become plain text, and whatever code page 437 cannot show is folded to its
// plain letter or written as ".".
QString printable(const QString& text);
// Cleaned text in code page 437, one byte per character.
QByteArray cp437(const QString& cleaned);

QString heading(const QString& group);
int sectionRank(const QString& heading);
std::optional<QString> namedByFilling(const QString& name);
QString dishName(const QString& name, const std::vector<Json>& options);
QStringList wrapText(const QString& text, int width, const QString& indent = QStringLiteral("    "));

}  // namespace tavrin::lan_printer
