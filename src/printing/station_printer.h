#pragma once
// One configured printer of the device: where it is (a network address, a spooler printer's name, or the device's
// own roll), its paper, and the stations (kitchen, bar, counter, ...) whose tickets it takes.

#include "core/domain/json.h"
#include "printing/paper.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tavrin {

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
  // name of the spooler printer that drives it, or empty for the device's own roll. `wide`: 80 mm paper rather
  // than 58 mm. Roles are trimmed and lower-cased, empty ones dropped; with no roles given at all and a station
  // that is not blank, the station is the one role.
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
  // The raster width in dots of its paper.
  int dots() const { return paper::dotsFor(wide_); }

  // Keys in this order: "roles", "station", "host", "port", "wide", "backup", "local", "integrated", "synced".
  Json toJson() const;
  // Throws JsonError when a value has the wrong kind.
  static StationPrinter fromJson(const Json& obj);
  // A printer of the cloud's printer list, `synced`: the cloud's integrated printer (port 9100, not local, 58 mm
  // unless "wide" is true), or a network printer (80 mm unless "wide" is false); none for a network entry without
  // a host. Host trimmed, station trimmed and lower-cased. Throws JsonError when a value has the wrong kind.
  static std::optional<StationPrinter> fromCloud(const Json& item);
  QVariantMap toVariant() const;

  bool operator==(const StationPrinter&) const = default;

  // A station name as stations are compared: trimmed and lower-cased.
  static QString normalised(const QString& station) { return station.trimmed().toLower(); }
  // The empty station and "counter" both mean the counter (for a station already normalised).
  static bool isCounter(const QString& station) {
    return station.isEmpty() || station == QLatin1String("counter");
  }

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

}  // namespace tavrin
