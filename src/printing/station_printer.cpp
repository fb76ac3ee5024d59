/*
 * Describes one printer as a value and decides which stations' tickets it takes. Stored entries
 * and cloud entries are read by separate functions, but both end in the constructor, where the
 * roles are cleaned. The matching and comparing methods rely on that: they expect roles that are
 * trimmed, lower-case and free of duplicates. No method changes a printer once it is built, so an
 * edit means building a new one.
 */
#include "printing/station_printer.h"

#include <QSet>

namespace tavrin {

namespace {

// Keeps the order of first appearance: " Bar", "kitchen", "" and "bar" become "bar" and "kitchen".
QStringList cleanRoles(const QStringList& given) {
  QStringList roles;
  for (const QString& role : given) {
    const QString r = StationPrinter::normalised(role);
    if (!r.isEmpty() && !roles.contains(r)) roles.push_back(r);
  }
  return roles;
}

// A missing list and an empty one mean different things. Without a list the constructor falls back
// to the station; an empty list is passed on and leaves the printer with no roles.
std::optional<QStringList> rolesFrom(const Json& obj) {
  const Json* roles = jr::list(obj, {"roles"});
  if (!roles) return std::nullopt;
  QStringList out;
  for (const auto& role : *roles) out.push_back(jr::textOf(role));
  return out;
}

int portFrom(const Json& obj) { return jr::clampToInt(double(jr::integerOr(obj, {"port"}, 9100))); }

}  // namespace

StationPrinter::StationPrinter(QString station, QString host, bool wide, StationPrinterOptions options)
    : station_(std::move(station)),
      host_(std::move(host)),
      port_(options.port),
      local_(options.local),
      integrated_(options.integrated),
      wide_(wide),
      backup_(options.backup),
      synced_(options.synced) {
  // Given roles win even when cleaning leaves none of them: a list holding only blanks gives a
  // printer without roles, and the station is not used instead.
  if (options.roles) roles_ = cleanRoles(*options.roles);
  else if (!station_.trimmed().isEmpty()) roles_ = QStringList{normalised(station_)};
}

bool StationPrinter::does(const QString& station) const {
  const QString s = normalised(station);
  if (s.isEmpty()) return !roles_.isEmpty();
  return roles_.contains(s);
}

bool StationPrinter::matches(const QString& s) const {
  if (!roles_.isEmpty()) return s.isEmpty() || does(s);
  return local_ && isCounter(s);
}

bool StationPrinter::sameJobs(const StationPrinter& other) const {
  if (station_ != other.station_ || wide_ != other.wide_ || backup_ != other.backup_) return false;
  // Roles hold no duplicates, so equal sizes and equal sets mean the same roles. Their order does
  // not count: "bar", "kitchen" equals "kitchen", "bar".
  if (roles_.size() != other.roles_.size()) return false;
  const QSet<QString> mine(roles_.begin(), roles_.end());
  const QSet<QString> theirs(other.roles_.begin(), other.roles_.end());
  return mine == theirs;
}

// All integrated printers share one key whatever their host, so a merge by key keeps at most one
// of them from the cloud.
QString StationPrinter::mergeKey() const { return integrated_ ? QStringLiteral("integrated") : address(); }

QString StationPrinter::address() const { return host_ + QLatin1Char(':') + QString::number(port_); }

Json StationPrinter::toJson() const {
  // The roles are written even when there are none. If the key were left out, `fromJson` would
  // give the printer its station as a role.
  Json roles = Json::array();
  for (const auto& r : roles_) roles.push_back(r.toStdString());
  Json j = Json::object();
  j["roles"] = std::move(roles);
  j["station"] = station_.toStdString();
  j["host"] = host_.toStdString();
  j["port"] = port_;
  j["wide"] = wide_;
  j["backup"] = backup_;
  j["local"] = local_;
  j["integrated"] = integrated_;
  j["synced"] = synced_;
  return j;
}

StationPrinter StationPrinter::fromJson(const Json& obj) {
  const bool integrated = jr::trueOnly(obj, {"integrated"});
  // A missing width means 80 mm, except for the integrated printer, which is 58 mm unless it says otherwise.
  const bool wide = integrated ? jr::trueOnly(obj, {"wide"}) : jr::unlessFalse(obj, {"wide"});
  StationPrinterOptions o;
  o.port = portFrom(obj);
  o.local = jr::trueOnly(obj, {"local"});
  o.integrated = integrated;
  o.backup = jr::trueOnly(obj, {"backup"});
  o.synced = jr::trueOnly(obj, {"synced"});
  o.roles = rolesFrom(obj);
  return StationPrinter(jr::textOr(obj, {"station"}), jr::textOr(obj, {"host"}), wide, std::move(o));
}

std::optional<StationPrinter> StationPrinter::fromCloud(const Json& item) {
  const QString host = jr::textOr(item, {"host"}).trimmed();
  // Read before the two kinds part, so a port of the wrong kind rejects an integrated entry too,
  // although that printer gets 9100 in any case.
  const int port = portFrom(item);
  const QString station = normalised(jr::textOr(item, {"station"}));
  auto roles = rolesFrom(item);
  const bool backup = jr::trueOnly(item, {"backup"});
  if (jr::trueOnly(item, {"integrated"}))
    return StationPrinter(station, host, jr::trueOnly(item, {"wide"}),
                          {.port = 9100, .local = false, .integrated = true, .backup = backup, .synced = true,
                           .roles = std::move(roles)});
  // Checked only after the integrated case, because an integrated printer may have an empty host.
  // The host is already trimmed, so one made of blanks counts as missing.
  if (host.isEmpty()) return std::nullopt;
  return StationPrinter(station, host, jr::unlessFalse(item, {"wide"}),
                        {.port = port, .backup = backup, .synced = true, .roles = std::move(roles)});
}

// Carries the same nine values as `toJson`, but the map sorts its keys, so that order is not kept.
QVariantMap StationPrinter::toVariant() const {
  return {{QStringLiteral("roles"), roles_},     {QStringLiteral("station"), station_},
          {QStringLiteral("host"), host_},       {QStringLiteral("port"), port_},
          {QStringLiteral("wide"), wide_},       {QStringLiteral("backup"), backup_},
          {QStringLiteral("local"), local_},     {QStringLiteral("integrated"), integrated_},
          {QStringLiteral("synced"), synced_}};
}

}  // namespace tavrin
