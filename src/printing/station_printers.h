#pragma once
// The printers this device prints on, each tied to the stations (kitchen, bar, counter, ...) whose tickets it
// takes, and the routing of a ticket to them.
//
// The list lives in the preferences ("app.stationPrinters"), is edited on the device's printer screen and by
// remote jobs, and is merged with the printers that the cloud sends in the device profile (`applyServer`).
// `printFor(station, receipt)` is the one way in which a ticket reaches paper: the paired Star printer for the
// counter, every printer that serves the station, the station's backups when all of those refused, and last the
// device's own roll. Printing never fails to its caller; its account goes to the device log on "print".

#include "core/json.h"
#include "printing/receipt.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrin {

class Preferences;

// The optional parts of a printer; see `StationPrinter`.
struct StationPrinterOptions {
  int port = 9100;                    // TCP port of a network printer
  bool local = false;                 // reached through the system spooler by its name (`host`)
  bool integrated = false;            // the device's own (built-in) printer
  bool backup = false;                // takes a station's tickets only when all its other printers refused
  bool synced = false;                // came from the cloud's printer list; managed by `applyServer`
  std::optional<QStringList> roles = std::nullopt;  // the stations served; none: the station itself
};

// One configured printer; an immutable value.
class StationPrinter {
 public:
  // `host`: a network printer's address; a spooler printer's name when `local`; for the integrated printer the
  // name of the spooler printer that drives it, or empty for the device's own roll. `wide`: 80 mm paper
  // (576 dots) rather than 58 mm (384 dots). Roles are trimmed and lower-cased, empty ones dropped; with no
  // roles given at all and a station that is not blank, the station is the one role.
  StationPrinter(QString station, QString host, bool wide, StationPrinterOptions options = {});

  const QString& station() const { return station_; }
  const QString& host() const { return host_; }
  int port() const { return port_; }
  bool local() const { return local_; }
  bool integrated() const { return integrated_; }
  bool wide() const { return wide_; }
  bool backup() const { return backup_; }
  bool synced() const { return synced_; }
  const QStringList& roles() const { return roles_; }

  // Whether the printer serves the station (trimmed, lower-cased); the empty station is served by every
  // printer with at least one role.
  bool does(const QString& station) const;
  // The routing match for a station already trimmed and lower-cased: a printer with roles when the station is
  // empty or served; a printer without roles only when it is local and the station is the counter.
  bool matches(const QString& station) const;
  // Same station, width, backup flag and roles (host, port and the other flags are not compared).
  bool sameJobs(const StationPrinter& other) const;
  // "integrated" for the integrated printer, else host:port.
  QString mergeKey() const;
  // host:port, as the log shows a printer.
  QString address() const;
  // The raster width in dots: 576 when wide, else 384.
  int dots() const { return wide_ ? 576 : 384; }

  // Keys in this order: "roles", "station", "host", "port", "wide", "backup", "local", "integrated", "synced".
  Json toJson() const;
  // Throws JsonError when a value has the wrong kind.
  static StationPrinter fromJson(const Json& obj);
  QVariantMap toVariant() const;

  bool operator==(const StationPrinter&) const = default;

 private:
  QString station_;
  QString host_;
  int port_ = 9100;
  bool local_ = false;
  bool integrated_ = false;
  bool wide_ = true;
  bool backup_ = false;
  bool synced_ = false;
  QStringList roles_;
};

// A network failure of `sendRaw`.
class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StationPrinters : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList printers READ printerList NOTIFY changed)

 public:
  static constexpr const char* kPrefsKey = "app.stationPrinters";
  // ESC p 0 25 250, ESC p 1 25 250: a 50 ms pulse on drawer pin 2 with 500 ms off, then the same on pin 5.
  static const QByteArray kDrawerPulse;

  // How long each network step may take. The write limit bounds a printer that took the connection and then
  // stopped reading: the send fails when the printer has taken no more bytes for that long.
  struct Timeouts {
    int connectMs = 5000;        // sendRaw: connecting
    int writeMs = 5000;          // sendRaw: the longest wait for the printer to take more bytes
    int statusConnectMs = 2000;  // status probe: connecting
    int paperAnswerMs = 700;     // status probe: the answer to DLE EOT 4
    int statusAnswerMs = 300;    // status probe: the answer to DLE EOT 1
  };
  static Timeouts timeouts();
  static void setTimeouts(const Timeouts& timeouts);

  explicit StationPrinters(QObject* parent = nullptr);
  ~StationPrinters() override;

  const std::vector<StationPrinter>& printers() const { return printers_; }
  QVariantList printerList() const;

  // Makes this object `current` and reads the stored list; an unreadable text leaves the list as far as it was
  // read. Notifies in every case.
  QCoro::Task<> load();
  // Each edit saves and notifies; a failed save reaches the caller.
  QCoro::Task<> add(StationPrinter printer);
  QCoro::Task<> removeAt(int index);
  QCoro::Task<> setIntegratedWide(bool wide);
  // Merges the cloud's printer list (the device profile's or the branch policy's "stationPrinters").
  QCoro::Task<> applyServer(Json list);

  // The object on which `load` was called last, or none.
  static StationPrinters* current();
  // The `wide` flag of the first integrated printer of `current`; false without one.
  static bool integratedWide();
  // The own roll's width in dots: 576 when `integratedWide`, else 384.
  static int ownRollWidth();

  // Routes a ticket to the printers of a station; true when a printer took it. Never fails.
  QCoro::Task<bool> printFor(QString station, Receipt receipt);
  // Sends the drawer pulse to the counter printers; true when at least one took it. Never fails.
  QCoro::Task<bool> kickDrawer();
  // Connects to host:port, writes all the bytes, waits until the printer has taken them and closes. Throws
  // PrinterError when the connection is refused or times out, or the printer stops taking bytes.
  static QCoro::Task<> sendRaw(QString host, int port, QByteArray bytes);

 Q_SIGNALS:
  void changed();

 private:
  struct SendAnswer {
    bool took = false;
    bool unconfirmed = false;  // the own roll got it without confirming: nothing else may print it
  };
  static QCoro::Task<SendAnswer> send(StationPrinter printer, Receipt receipt);
  static QCoro::Task<bool> ready(StationPrinter printer);
  static QCoro::Task<PrintResult> ownRoll(Receipt receipt, bool wide);
  void save();

  std::vector<StationPrinter> printers_;
  QPointer<Preferences> prefs_;
};

}  // namespace tavrin
