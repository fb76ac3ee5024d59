#pragma once
// The printer screen's rules as plain functions: the printers the cloud knows and the names they give, what each
// configured printer's line says, what "Add by address" takes, the search results as they land, the share and
// arrivals lines, and the test receipt. Nothing here touches the network, the preferences or a screen.

#include "core/domain/json.h"
#include "printing/receipt.h"
#include "printing/station_printer.h"
#include "starxpand/starxpand.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin::printer_rules {

inline constexpr int kPort = 9100;
// The longest a host name can be; a longer address is no printer's.
inline constexpr int kMaxAddressLength = 253;

// host + ":" + port: the key of a printer in the cloud's list and of the test under way.
QString keyOf(const QString& host, int port);

// One printer the cloud knows (only these fields are read).
struct KnownPrinter {
  QString name;
  QString source;     // "device": another device of the shop shares it
  bool wide = true;   // false only for a literal false: 58 mm paper
};
using KnownPrinters = QHash<QString, KnownPrinter>;

// The cloud's answer of known printers: only a list counts; each element that is a map is kept under its host
// (as text), ":" and its port (as text, 9100 when absent). A map without a host names no printer and is passed
// over; a port that is no whole number ("abc") keeps its text, so it matches no printer. Anything else: none.
KnownPrinters knownFrom(const Json& answer);

// The name to show: the known record's name when it has one ("Printer on " in front when another device shares
// it), else `fallback`.
QString nameOf(const KnownPrinters& known, const QString& host, int port, const QString& fallback);
// A configured printer's shown name: as `nameOf`, falling back to its name (a Windows printer) or host:port.
QString shownName(const KnownPrinters& known, const StationPrinter& printer);
// Below the name, joined by " · ": "80mm" or "58mm", the station when there is one, "backup", "set from the panel".
QString entryDetail(const StationPrinter& printer);
QString paperText(bool wide);

// The width a network result takes without asking: the known record's, or none (then it is asked).
std::optional<bool> knownWidth(const KnownPrinters& known, const QString& host, int port);

// "Add by address": the port typed (blanks trimmed) when it is a whole number from 1 to 65535, else 9100.
int typedPort(const QString& typed);
// Why a typed address (blanks trimmed, not empty) is refused; none when it is taken.
std::optional<QString> addressRefusal(const QString& address);

// A printer name as a list shows it: control characters drawn as "?" (the name itself is kept for printing).
QString printable(const QString& name);

// One search result: a Star printer (bridge) or an address that took a connection on port 9100.
struct Found {
  std::optional<StarXpandPrinter> star;
  QString host;  // empty for a Star result
  int port = kPort;
  QString title;
  QString subtitle;

  // What tells two results apart: the Star printer's identifier, or the address.
  QString key() const;
};
QList<Found> starResults(const QList<StarXpandPrinter>& printers);
QList<Found> networkResults(const QStringList& addresses);
// The results so far with a search's results after them, each printer once (the first time it was found).
QList<Found> landed(const QList<Found>& sofar, const QList<Found>& more);
// A result's shown name: the title of a Star result; for a network result the known name, else "Network printer".
QString foundName(const KnownPrinters& known, const Found& found);

// The share switch's line: on and listening, on but without the port, off.
QString shareLine(bool on, bool listening);
QString arrivalsLine(bool on);

// "07/03 14:05": day and month, two digits each, and the local time as hh:mm.
QString testTime(const QDateTime& at);

// What the test receipt says.
struct TestFacts {
  QString branch;                  // empty: "Tavrin"
  QString device;                  // empty: "this device"
  QString printer;                 // the entry's shown name
  std::optional<QString> address;  // host:port, for a network printer only
  bool wide = true;
  QDateTime at;
};
// The lines in order: the branch (centred, bold, double size), "Printer test", a rule, From, Printer, Address (network
// only), Paper, Time, "Connection OK", and an empty line with six line feeds.
Receipt testReceipt(const TestFacts& facts);

}  // namespace tavrin::printer_rules
