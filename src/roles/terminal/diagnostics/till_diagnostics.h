#pragma once
// What the till's diagnostics screens work with, gathered once by the till's role app (`TerminalRoleApp.diagnostics`
// in QML): the device session, the HTTP client, the device log, the clock, the printers and the printing
// services, the printer search and sharing, the spooler, and the till's live order feed and table store (held
// weakly: they end with the till). The printer screen and the diagnostics log screen take it as `till`; the Cold
// tab's state is made from the same services by the till's tab table.

#include "lan/lan_room.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavrin {

class BleSensorService;
class Clock;
class DevLog;
class DeviceSession;
class HttpClient;
class PrinterScan;
class PrinterSettings;
class PrinterShare;
class RawPrinter;
class StarPrinting;
class StarXpand;
class StationPrinters;
class TablesState;
class TerminalState;

// How long each request may take and where the printer search knocks (tests shorten and move them).
struct DiagnosticsOptions {
  int cloudTimeoutMs = 10000;     // known printers, the share and arrivals switches
  int sensorsTimeoutMs = 15000;
  int sensorsEveryMs = 300000;    // the Cold tab reads again this often
  int agesEveryMs = 60000;        // the Cold tab's ages are worked out again this often
  int searchPort = 9100;          // the port the network search knocks at
  int copiedNoticeMs = 4000;
};

// The shop hub as the diagnostics log shows it: whether it runs on this device, and the devices attached to it.
struct HubView {
  bool running = false;
  std::vector<lan::RoomPeer> peers;
};

// The application's services beside those every till gets; each may be missing (that part then finds, shares or
// hears nothing).
struct DiagnosticsParts {
  StarPrinting* star = nullptr;        // the paired Star printer
  StarXpand* bridge = nullptr;         // the Star bridge's search
  const PrinterScan* scan = nullptr;   // the network search
  PrinterShare* share = nullptr;       // sharing this device's printer
  const RawPrinter* spooler = nullptr; // the computer's printers
  BleSensorService* sensors = nullptr; // readings this device hears itself
  DiagnosticsOptions options = {};
  // The hub and the open tables as the log screen shows them; none: the till's feed's and table store's.
  std::function<HubView()> hub;
  std::function<QStringList()> openTables;
};

struct DiagnosticsServices {
  DeviceSession& session;
  HttpClient& http;
  DevLog& log;
  const Clock& clock;
  StationPrinters& printers;
  const PrinterSettings* printerSettings = nullptr;  // the raster's shift; none: none
  DiagnosticsParts parts = {};
  QPointer<TerminalState> feed = {};
  QPointer<TablesState> tables = {};
};

class TillDiagnostics : public QObject {
  Q_OBJECT

 public:
  explicit TillDiagnostics(DiagnosticsServices services, QObject* parent = nullptr);

  const DiagnosticsServices& services() const { return s_; }
  const DiagnosticsParts& parts() const { return s_.parts; }
  const DiagnosticsOptions& options() const { return s_.parts.options; }

  // The hub as it is now (not running once the feed has gone).
  HubView hub() const;
  // The lines about the tabs open on this device; none once the table store has gone.
  QStringList openTables() const;

 Q_SIGNALS:
  // The feed or the table store changed (each tells whenever anything of it changed).
  void hubChanged();
  void tablesChanged();

 private:
  DiagnosticsServices s_;
};

}  // namespace tavrin
