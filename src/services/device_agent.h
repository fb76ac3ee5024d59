#pragma once
// Remote jobs: from the back office, staff ask one paired device to do something and answer (a screenshot, its
// status, its recent log, recent card-reader payments, a test print, a printer sweep, adding a printer, a
// restart). The cloud queues the jobs per device; the agent polls the queue every 10 s, answers each job in turn
// and posts one result per job. One agent serves the whole process.
//
// Nothing is thrown out of the poll or the answers: every verb turns its own failures into an "ok" false result
// with a text, and a result that cannot be posted is logged.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "printing/printer_scan.h"
#include "services/api_bases.h"
#include "session/session_links.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class CardReaderLedger;
class Clock;
class DevLog;
class HttpClient;
class RawPrinter;
class ScreenPicture;
class StationPrinters;

struct AgentServices {
  HttpClient& http;
  DevLog& log;
  const Clock& clock;
  ApiBases bases;
  ScreenPicture* screen = nullptr;           // none: screenshots answer that nothing could be captured
  StationPrinters* printers = nullptr;       // none: the device keeps no printer list
  const RawPrinter* spooler = nullptr;       // the system's printers; none: it lists none
  const PrinterScan* scan = nullptr;         // none: sweeps cannot run
  CardReaderLedger* cardReader = nullptr;    // none: no card-reader payments
};

struct AgentOptions {
  int pollMs = 10000;
  int jobsTimeoutMs = 8000;
  int postTimeoutMs = 20000;
  int restartDelayMs = 400;
  // Ends the process with the given code; none: the application's event loop is ended.
  std::function<void(int)> exit = nullptr;
  // The network interfaces the status lists; may throw. None: the system's.
  std::function<QList<NetInterface>()> interfaces = nullptr;
};

class DeviceAgent : public QObject, public RemoteJobs {
  Q_OBJECT

 public:
  using Options = AgentOptions;
  // Prints a job's ticket on this device; true when it printed.
  using PrintHandler = std::function<QCoro::Task<bool>(Json)>;

  static inline const QString kCannotRestart =
      QStringLiteral("This platform cannot restart itself — reopen the app, or restart it from MDM.");

  explicit DeviceAgent(AgentServices services, Options options = Options(), QObject* parent = nullptr);
  ~DeviceAgent() override;

  // (Re)starts the poll: the first one interval after this call.
  void start(HeadersProvider headers) override;
  void stop() override;
  bool polling() const { return timer_.isActive(); }

  // The till's live order feed and the kiosk install theirs when they start their event stream.
  void setPrintHandler(PrintHandler handler) { printHandler_ = std::move(handler); }
  void clearPrintHandler() { printHandler_ = nullptr; }
  bool hasPrintHandler() const { return bool(printHandler_); }

  // The restart offered to the remote-support agent; this platform cannot restart itself.
  QCoro::Task<QString> restartSelf();

  // One poll of the queue (the timer's tick); does nothing while one runs.
  QCoro::Task<> pollOnce();
  bool busy() const { return busy_; }

  // The answer to one job (without posting it). "restart" is not answered here: the poll posts its answer and
  // then ends the process.
  QCoro::Task<Json> answer(QString verb, std::optional<QString> arg);

  // The status text of the "status" verb.
  QString statusText() const;

 private:
  QCoro::Task<> poll();
  QCoro::Task<bool> post(Json job, Json result, HttpHeaders headers);
  QCoro::Task<Json> print(std::optional<QString> arg);
  QCoro::Task<Json> scanPrinters(std::optional<QString> arg);
  QCoro::Task<Json> addPrinter(std::optional<QString> arg);
  QCoro::Task<Json> cardPayments(std::optional<QString> arg);
  Json screenshot();
  Json logs() const;
  void exitProcess(int code);

  AgentServices s_;
  Options options_;
  QTimer timer_;
  HeadersProvider headers_;
  PrintHandler printHandler_;
  bool busy_ = false;
  bool exiting_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
