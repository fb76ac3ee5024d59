#include "printing/station_printers.h"

#include "core/dev_log.h"
#include "core/preferences.h"
#include "printing/escpos.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/tcp_wait.h"

#include <QDebug>
#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <QVariantMap>

#include <exception>
#include <map>

namespace tavrin {

const QByteArray StationPrinters::kDrawerPulse = QByteArray::fromHex("1b700019fa1b700119fa");

namespace {

const QString kPrint = QStringLiteral("print");

QPointer<StationPrinters>& currentSlot() {
  static QPointer<StationPrinters> current;
  return current;
}

StationPrinters::Timeouts& timeoutSlot() {
  static StationPrinters::Timeouts t;
  return t;
}

void log(const QString& message, std::optional<QString> detail = std::nullopt, LogLevel level = LogLevel::info) {
  DevLog::add(kPrint, message, std::move(detail), level);
}

QString normalised(const QString& station) { return station.trimmed().toLower(); }

bool isCounter(const QString& s) { return s.isEmpty() || s == QLatin1String("counter"); }

QStringList cleanRoles(const QStringList& given) {
  QStringList roles;
  for (const QString& role : given) {
    const QString r = normalised(role);
    if (!r.isEmpty() && !roles.contains(r)) roles.push_back(r);
  }
  return roles;
}

std::optional<QStringList> rolesFrom(const Json& obj) {
  const Json* roles = jr::list(obj, {"roles"});
  if (!roles) return std::nullopt;
  QStringList out;
  for (const auto& role : *roles) out.push_back(jr::textOf(role));
  return out;
}

int portFrom(const Json& obj) {
  return jr::clampToInt(double(jr::integerOr(obj, {"port"}, 9100)));
}

// A TCP port that can be connected to; anything else would wrap around when narrowed to 16 bits.
bool sendablePort(int port) { return port >= 1 && port <= 65535; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// StationPrinter

StationPrinter::StationPrinter(QString station, QString host, bool wide, StationPrinterOptions options)
    : station_(std::move(station)),
      host_(std::move(host)),
      port_(options.port),
      local_(options.local),
      integrated_(options.integrated),
      wide_(wide),
      backup_(options.backup),
      synced_(options.synced) {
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
  if (roles_.size() != other.roles_.size()) return false;
  const QSet<QString> mine(roles_.begin(), roles_.end());
  const QSet<QString> theirs(other.roles_.begin(), other.roles_.end());
  return mine == theirs;
}

QString StationPrinter::mergeKey() const { return integrated_ ? QStringLiteral("integrated") : address(); }

QString StationPrinter::address() const { return host_ + QLatin1Char(':') + QString::number(port_); }

Json StationPrinter::toJson() const {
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

QVariantMap StationPrinter::toVariant() const {
  return {{QStringLiteral("roles"), roles_},     {QStringLiteral("station"), station_},
          {QStringLiteral("host"), host_},       {QStringLiteral("port"), port_},
          {QStringLiteral("wide"), wide_},       {QStringLiteral("backup"), backup_},
          {QStringLiteral("local"), local_},     {QStringLiteral("integrated"), integrated_},
          {QStringLiteral("synced"), synced_}};
}

// ---------------------------------------------------------------------------------------------------------------
// StationPrinters: the list

StationPrinters::Timeouts StationPrinters::timeouts() { return timeoutSlot(); }
void StationPrinters::setTimeouts(const Timeouts& timeouts) { timeoutSlot() = timeouts; }

StationPrinters::StationPrinters(QObject* parent) : QObject(parent) {}
StationPrinters::~StationPrinters() = default;

QVariantList StationPrinters::printerList() const {
  QVariantList list;
  for (const auto& p : printers_) list.push_back(p.toVariant());
  return list;
}

StationPrinters* StationPrinters::current() { return currentSlot().data(); }

bool StationPrinters::integratedWide() {
  const StationPrinters* current = currentSlot().data();
  if (!current) return false;
  for (const auto& p : current->printers_)
    if (p.integrated()) return p.wide();
  return false;
}

int StationPrinters::ownRollWidth() { return integratedWide() ? 576 : 384; }

void StationPrinters::save() {
  if (!prefs_) return;
  Json list = Json::array();
  for (const auto& p : printers_) list.push_back(p.toJson());
  prefs_->setString(kPrefsKey, QString::fromStdString(list.dump()));
  if (!prefs_->flush()) throw std::runtime_error("The printer list could not be saved.");
}

QCoro::Task<> StationPrinters::load() {
  currentSlot() = this;
  prefs_ = &Preferences::instance();
  if (auto text = prefs_->getString(kPrefsKey)) {
    printers_.clear();
    const QByteArray utf8 = text->toUtf8();
    // What cannot be read ends the reading; the list keeps what came before it.
    if (auto parsed = jr::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
        parsed && parsed->is_array()) {
      try {
        for (const auto& item : *parsed)
          if (item.is_object()) printers_.push_back(StationPrinter::fromJson(item));
      } catch (const std::exception&) {
      }
    }
  }
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> StationPrinters::add(StationPrinter printer) {
  printers_.push_back(std::move(printer));
  save();
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> StationPrinters::removeAt(int index) {
  if (index < 0 || index >= int(printers_.size())) co_return;
  printers_.erase(printers_.begin() + index);
  save();
  Q_EMIT changed();
}

QCoro::Task<> StationPrinters::setIntegratedWide(bool wide) {
  auto it = std::find_if(printers_.begin(), printers_.end(), [](const auto& p) { return p.integrated(); });
  if (it == printers_.end()) {
    printers_.emplace_back(QString(), QString(), wide, StationPrinterOptions{.local = true, .integrated = true, .roles = std::nullopt});
  } else {
    if (it->wide() == wide) co_return;
    *it = StationPrinter(it->station(), it->host(), wide,
                         StationPrinterOptions{.port = it->port(),
                                               .local = true,
                                               .integrated = true,
                                               .backup = it->backup(),
                                               .synced = false,
                                               .roles = it->roles()});
  }
  save();
  Q_EMIT changed();
}

QCoro::Task<> StationPrinters::applyServer(Json list) {
  if (!list.is_array()) co_return;

  // The cloud's printers by merge key, in the order of their first appearance; a later entry with the same key
  // replaces the earlier one's printer.
  std::vector<std::pair<QString, StationPrinter>> cloud;
  auto put = [&cloud](const QString& key, StationPrinter p) {
    for (auto& entry : cloud)
      if (entry.first == key) {
        entry.second = std::move(p);
        return;
      }
    cloud.emplace_back(key, std::move(p));
  };
  for (const auto& item : list) {
    if (!item.is_object()) continue;
    try {
      const QString host = jr::textOr(item, {"host"}).trimmed();
      const int port = portFrom(item);
      const QString station = normalised(jr::textOr(item, {"station"}));
      const auto roles = rolesFrom(item);
      const bool backup = jr::trueOnly(item, {"backup"});
      if (jr::trueOnly(item, {"integrated"})) {
        put(QStringLiteral("integrated"),
            StationPrinter(station, host, jr::trueOnly(item, {"wide"}),
                           {.port = 9100, .local = false, .integrated = true, .backup = backup, .synced = true,
                            .roles = roles}));
      } else if (!host.isEmpty()) {
        StationPrinter p(station, host, jr::unlessFalse(item, {"wide"}),
                         {.port = port, .backup = backup, .synced = true, .roles = roles});
        put(p.mergeKey(), p);
      }
    } catch (const std::exception&) {
      // An entry with a value of the wrong kind is skipped.
    }
  }

  bool touched = false;
  // The cloud's own entries follow the cloud: kept, replaced or removed.
  for (int i = int(printers_.size()) - 1; i >= 0; --i) {
    if (!printers_[size_t(i)].synced()) continue;
    const QString key = printers_[size_t(i)].mergeKey();
    auto it = std::find_if(cloud.begin(), cloud.end(), [&key](const auto& e) { return e.first == key; });
    if (it == cloud.end()) {
      printers_.erase(printers_.begin() + i);
      touched = true;
      continue;
    }
    StationPrinter fromCloud = std::move(it->second);
    cloud.erase(it);
    if (!fromCloud.sameJobs(printers_[size_t(i)])) {
      printers_[size_t(i)] = std::move(fromCloud);
      touched = true;
    }
  }

  for (auto& [key, p] : cloud) {
    // A printer added on this device as a spooler printer for the same place keeps the cloud's out.
    const bool covered = std::any_of(printers_.begin(), printers_.end(), [&p](const StationPrinter& mine) {
      if (!mine.local()) return false;
      if (!p.integrated()) return mine.host() == p.host() && mine.port() == p.port();
      return !mine.integrated() && !p.host().isEmpty() && mine.host() == p.host();
    });
    if (covered) continue;
    auto place = std::find_if(printers_.begin(), printers_.end(), [&p](const StationPrinter& mine) {
      if (p.integrated()) return mine.integrated();
      return mine.host() == p.host() && mine.port() == p.port();
    });
    if (place == printers_.end()) {
      printers_.push_back(p);
      touched = true;
    } else if (!(place->synced() && place->sameJobs(p))) {
      *place = p;
      touched = true;
    }
  }

  if (!touched) co_return;
  save();
  Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------------------------
// Sending

QCoro::Task<> StationPrinters::sendRaw(QString host, int port, QByteArray bytes) {
  if (!sendablePort(port)) throw PrinterError(QStringLiteral("port %1 is out of range").arg(port).toStdString());
  const Timeouts t = timeouts();
  tcp::Owned<QTcpSocket> socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  s->connectToHost(host, quint16(port));
  if (s->state() != QAbstractSocket::ConnectedState) {
    const tcp::Event e = co_await tcp::wait(s, {.connected = true}, t.connectMs);
    if (e == tcp::Event::timedOut) {
      s->abort();
      throw PrinterError("connection timed out");
    }
    if (e != tcp::Event::connected) {
      const QString why = s->errorString();
      s->abort();
      throw PrinterError(why.toStdString());
    }
  }
  s->write(bytes);
  s->flush();
  // All the bytes must reach the printer; one that stops taking them fails the send instead of holding it.
  while (s->bytesToWrite() > 0) {
    const tcp::Event e = co_await tcp::wait(s, {.bytesWritten = true}, t.writeMs);
    if (e == tcp::Event::bytesWritten) continue;
    const QString why = e == tcp::Event::timedOut ? QStringLiteral("the printer stopped taking data") : s->errorString();
    s->abort();
    throw PrinterError(why.toStdString());
  }
  s->disconnectFromHost();
  if (s->state() != QAbstractSocket::UnconnectedState) co_await tcp::wait(s, {}, t.writeMs);
  s->abort();
}

QCoro::Task<bool> StationPrinters::ready(StationPrinter printer) {
  if (!sendablePort(printer.port())) co_return false;
  const Timeouts t = timeouts();
  tcp::Owned<QTcpSocket> socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  s->connectToHost(printer.host(), quint16(printer.port()));
  if (s->state() != QAbstractSocket::ConnectedState) {
    const tcp::Event e = co_await tcp::wait(s, {.connected = true}, t.statusConnectMs);
    if (e != tcp::Event::connected) {
      s->abort();
      co_return false;
    }
  }

  // Each wait ends at the first answer byte (or when the printer closes or fails, or at the time-out), so that a
  // ready printer costs no more than a round trip.
  const QByteArray paperQuery = QByteArray::fromHex("100404");
  if (s->write(paperQuery) != paperQuery.size()) {
    s->abort();
    co_return false;
  }
  s->flush();
  if (s->bytesAvailable() == 0) co_await tcp::wait(s, {.readyRead = true}, t.paperAnswerMs);
  const QByteArray paper = s->readAll();
  if (paper.isEmpty()) {
    // A printer that does not answer status queries is taken to be ready.
    s->abort();
    co_return true;
  }
  const bool paperEnd = (quint8(paper.back()) & 0x60) == 0x60;

  // Whatever is still buffered belongs to the paper query, not to the next one: it is dropped, and the printer
  // status is read only from bytes that arrive after DLE EOT 1 went out.
  s->readAll();
  const QByteArray statusQuery = QByteArray::fromHex("100401");
  if (s->write(statusQuery) != statusQuery.size()) {
    s->abort();
    co_return false;
  }
  s->flush();
  co_await tcp::wait(s, {.readyRead = true}, t.statusAnswerMs);
  const QByteArray status = s->readAll();
  s->abort();
  const bool offline = !status.isEmpty() && (quint8(status.back()) & 0x08) != 0;
  co_return !paperEnd && !offline;
}

QCoro::Task<PrintResult> StationPrinters::ownRoll(Receipt receipt, bool wide) {
  try {
    if (co_await StarPrinting::saved() && co_await StarPrinting::printReceipt(receipt)) {
      log(QStringLiteral("the till’s paired Star took it"), QStringLiteral("sent over the Star SDK"));
      co_return PrintResult(PrintOutcome::printed, QStringLiteral("the till’s paired Star printer"));
    }
  } catch (const std::exception&) {
    // The Star printer did not take it; the own roll is next.
  }
  ReceiptPrintOptions options;
  options.ownRoll = true;
  options.width = wide ? 576 : 384;
  co_return co_await ReceiptPrinter::print(std::move(receipt), options);
}

QCoro::Task<StationPrinters::SendAnswer> StationPrinters::send(StationPrinter printer, Receipt receipt) {
  if (receipt.isEmpty()) co_return SendAnswer{};
  try {
    if (!printer.local() && !printer.integrated()) {
      if (!co_await ready(printer)) {
        qDebug().noquote() << QStringLiteral("printer %1 not ready (paper/cover/offline)").arg(printer.host());
        co_return SendAnswer{};
      }
    }
    if (printer.integrated() && printer.host().isEmpty()) {
      const PrintResult r = co_await ownRoll(std::move(receipt), printer.wide());
      co_return SendAnswer{r.outcome == PrintOutcome::printed, r.outcome == PrintOutcome::unconfirmed};
    }
    const QByteArray bytes = EscPos::render(receipt, printer.dots(), PrinterSettings::get().head().shift);
    // Nothing to send (a ticket too long for one raster): the printer has not taken the ticket.
    if (bytes.isEmpty()) throw PrinterError("the ticket gave no raster to print");
    if (printer.integrated() || printer.local())
      co_return SendAnswer{co_await RawPrinter::printRaw(printer.host(), bytes), false};
    co_await sendRaw(printer.host(), printer.port(), bytes);
    co_return SendAnswer{true, false};
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("printer %1 failed: %2").arg(printer.host(), QString::fromUtf8(e.what()));
  }
  co_return SendAnswer{};
}

// ---------------------------------------------------------------------------------------------------------------
// Routing

QCoro::Task<bool> StationPrinters::printFor(QString station, Receipt receipt) {
  try {
    // The list as it is now; the routing uses nothing of this object after its first wait.
    const std::vector<StationPrinter> printers = printers_;
    const QString s = normalised(station);

    if (isCounter(s)) {
      bool starTook = false;
      try {
        starTook = co_await StarPrinting::printReceipt(receipt);
      } catch (const std::exception&) {
      }
      if (starTook) {
        log(QStringLiteral("receipt printed on the till's own Star unit"));
        co_return true;
      }
    }

    std::vector<StationPrinter> targets;
    for (const auto& p : printers)
      if (p.matches(s)) targets.push_back(p);
    if (targets.empty())
      for (const auto& p : printers)
        if (!p.backup()) targets.push_back(p);

    if (targets.empty()) {
      const PrintResult r = co_await ownRoll(std::move(receipt), integratedWide());
      if (r.outcome != PrintOutcome::printed)
        log(QStringLiteral("nothing took the ticket"),
            QStringLiteral("no printer on the network, and this machine’s own roll said: ") + r.message,
            LogLevel::warn);
      co_return r.outcome == PrintOutcome::printed;
    }

    QStringList addresses;
    for (const auto& p : targets) addresses.push_back(p.address());
    log(QStringLiteral("sending to the network"),
        QStringLiteral("station \"%1\" -> %2").arg(s, addresses.join(QStringLiteral(", "))));

    bool anyTook = false;
    bool unconfirmed = false;
    for (const auto& p : targets) {
      if (p.backup()) continue;
      const SendAnswer a = co_await send(p, receipt);
      const QString detail = QStringLiteral("station \"%1\" port %2").arg(p.station()).arg(p.port());
      if (a.took) log(QStringLiteral("took it: ") + p.host(), detail);
      else log(QStringLiteral("refused it: ") + p.host(), detail, LogLevel::warn);
      anyTook = anyTook || a.took;
      unconfirmed = unconfirmed || a.unconfirmed;
    }
    if (anyTook) co_return true;
    // The ticket may already be on the own roll's paper: neither a backup nor the roll may print it again.
    if (unconfirmed) co_return false;

    for (const auto& p : targets) {
      if (!p.backup()) continue;
      const SendAnswer a = co_await send(p, receipt);
      if (a.took) co_return true;
      if (a.unconfirmed) co_return false;
    }

    log(QStringLiteral("every network printer refused — trying the roll"),
        QStringLiteral("%1 address(es) tried for \"%2\"").arg(targets.size()).arg(s));
    const PrintResult r = co_await ownRoll(std::move(receipt), integratedWide());
    if (r.outcome != PrintOutcome::printed)
      log(QStringLiteral("no printer took the ticket"),
          QStringLiteral("%1 on the network refused it; this machine’s roll said: ").arg(targets.size()) + r.message,
          LogLevel::warn);
    co_return r.outcome == PrintOutcome::printed;
  } catch (const std::exception& e) {
    log(QStringLiteral("printing failed"), QString::fromUtf8(e.what()), LogLevel::error);
  } catch (...) {
    log(QStringLiteral("printing failed"), std::nullopt, LogLevel::error);
  }
  co_return false;
}

QCoro::Task<bool> StationPrinters::kickDrawer() {
  const std::vector<StationPrinter> printers = printers_;
  std::vector<StationPrinter> targets;
  for (const auto& p : printers)
    if (normalised(p.station()) == QLatin1String("counter") || p.local()) targets.push_back(p);
  if (targets.empty())
    for (const auto& p : printers)
      if (p.station().trimmed().isEmpty() && !p.backup()) targets.push_back(p);

  bool anyTook = false;
  for (const auto& p : targets) {
    try {
      if (p.local()) {
        if (!co_await RawPrinter::printRaw(p.host(), kDrawerPulse)) throw PrinterError("the spooler refused it");
      } else {
        co_await sendRaw(p.host(), p.port(), kDrawerPulse);
      }
      anyTook = true;
    } catch (const std::exception& e) {
      qDebug().noquote() << QStringLiteral("drawer kick failed on %1: %2").arg(p.host(), QString::fromUtf8(e.what()));
    }
  }
  co_return anyTook;
}

}  // namespace tavrin
