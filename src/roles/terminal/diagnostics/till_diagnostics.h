#pragma once
// What the till's diagnostics screens work with, gathered once by the till's role app (`TerminalRoleApp.diagnostics`
// in QML): the device session, the HTTP client, the device log, the clock, the printers and the printing
// services, the printer search and sharing, the spooler, and the till's live order feed and table store (held
// weakly: they end with the till). The printer screen and the diagnostics log screen take it as `till`; the Cold
// tab's state is made from the same services by the till's tab table.

#include <QObject>
#include <QPointer>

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
};

struct DiagnosticsServices {
  DeviceSession& session;
  HttpClient& http;
  DevLog& log;
  const Clock& clock;
  StationPrinters& printers;
  const PrinterSettings* printerSettings = nullptr;  // the raster's shift; none: none
  DiagnosticsParts parts = {};
  QPointer<TerminalState> feed;
  QPointer<TablesState> tables;
};

class TillDiagnostics : public QObject {
  Q_OBJECT

 public:
  explicit TillDiagnostics(DiagnosticsServices services, QObject* parent = nullptr)
      : QObject(parent), s_(std::move(services)) {}

  const DiagnosticsServices& services() const { return s_; }
  const DiagnosticsParts& parts() const { return s_.parts; }
  const DiagnosticsOptions& options() const { return s_.parts.options; }

 private:
  DiagnosticsServices s_;
};

}  // namespace tavrin
