/*
 * Keeps the device's printers in memory and mirrors them as a JSON list in the preferences. `load`
 * has to run first, because saving does nothing until it has. After that each edit changes the
 * list, emits `changed` and then saves, in that order. The cloud's list is merged into the same
 * vector, where the `synced` flag tells the entries that follow the cloud from the device's own.
 */
#include "printing/station_printers.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace tavrin {

const QByteArray StationPrinters::kDrawerPulse = QByteArray::fromHex("1b700019fa1b700119fa");

StationPrinters::StationPrinters(Preferences& prefs, DevLog& log, const PrinterSettings& settings,
                                 ReceiptPrinter& ownRoll, const StarPrinting& star, const RawPrinter& spooler,
                                 PrinterTimeouts timeouts, QObject* parent)
    : QObject(parent),
      prefs_(prefs),
      services_{log, settings, ownRoll, star, spooler, PrinterLink(timeouts), std::make_shared<int>(0)} {}

StationPrinters::~StationPrinters() = default;

QVariantList StationPrinters::printerList() const {
  QVariantList list;
  for (const auto& p : printers_) list.push_back(p.toVariant());
  return list;
}

bool StationPrinters::integratedWide() const {
  for (const auto& p : printers_)
    if (p.integrated()) return p.wide();
  return false;
}

int StationPrinters::ownRollWidth() const { return paper::dotsFor(integratedWide()); }

void StationPrinters::log(const QString& message, const QString& detail) const {
  services_.log.add(QStringLiteral("print"), message, detail, LogLevel::warn);
}

void StationPrinters::save() {
  // Without this check an edit made before `load` would replace the stored printers with a list
  // that never held them.
  if (!loaded_) return;
  Json list = Json::array();
  for (const auto& p : printers_) list.push_back(p.toJson());
  prefs_.setString(kPrefsKey, QString::fromStdString(list.dump()));
  // Written by the preferences' writer; a file that cannot be written now is said at once.
  if (prefs_.failing()) throw std::runtime_error("The printer list could not be saved.");
}

void StationPrinters::load() {
  // Set before anything is read, so edits are saved also when nothing was stored or the stored
  // text turns out to be unreadable.
  loaded_ = true;
  if (auto text = prefs_.getString(kPrefsKey)) {
    // Reached only when a text is stored. Without one, printers added before loading stay in the
    // list and go out with the next save.
    printers_.clear();
    const QByteArray utf8 = text->toUtf8();
    // What cannot be read ends the reading; the list keeps what came before it, and is written over at the
    // next save.
    const auto parsed = jr::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!parsed || !parsed->is_array()) {
      log(QStringLiteral("the stored printer list could not be read"), QStringLiteral("not a JSON list"));
    } else {
      // The `try` surrounds the whole loop: if the second of three entries throws, the first is
      // kept and the third is not tried. Items that are not objects are passed over without a log
      // entry.
      try {
        for (const auto& item : *parsed)
          if (item.is_object()) printers_.push_back(StationPrinter::fromJson(item));
      } catch (const std::exception& e) {
        log(QStringLiteral("the stored printer list could not be read"),
            QString::fromUtf8(e.what()) + QStringLiteral("; kept the first %1 printer(s)").arg(printers_.size()));
      }
    }
  }
  Q_EMIT changed();
}

// Each edit notifies before it saves: watchers see the list as it is in memory, also when the save then fails.

void StationPrinters::add(StationPrinter printer) {
  printers_.push_back(std::move(printer));
  Q_EMIT changed();
  save();
}

void StationPrinters::removeAt(int index) {
  // An index outside the list changes nothing, and neither notifies nor saves.
  if (index < 0 || index >= int(printers_.size())) return;
  printers_.erase(printers_.begin() + index);
  Q_EMIT changed();
  save();
}

void StationPrinters::setIntegratedWide(bool wide) {
  auto it = std::find_if(printers_.begin(), printers_.end(), [](const auto& p) { return p.integrated(); });
  if (it == printers_.end()) {
    // With an empty station and no roles given, the new printer has no roles; being local, it then
    // matches the counter alone.
    printers_.emplace_back(QString(), QString(), wide,
                           StationPrinterOptions{.local = true, .integrated = true, .roles = std::nullopt});
  } else {
    // A different width means building a new value, which keeps station, host, port, backup flag
    // and roles. It also clears `synced`: the entry becomes the device's own and is no longer
    // removed when the cloud drops it, though an integrated printer in a later cloud list still
    // replaces it.
    if (it->wide() == wide) return;
    *it = StationPrinter(it->station(), it->host(), wide,
                         StationPrinterOptions{.port = it->port(),
                                               .local = true,
                                               .integrated = true,
                                               .backup = it->backup(),
                                               .synced = false,
                                               .roles = it->roles()});
  }
  Q_EMIT changed();
  save();
}

// Works in three steps: gather the cloud's printers by key, bring the synced entries already here
// into line, then place those left over. What is not a list changes nothing, whereas an empty list
// removes every synced entry.
void StationPrinters::applyServer(const Json& list) {
  if (!list.is_array()) return;

  // The cloud's printers by merge key, in the order of their first appearance; a later entry with the same key
  // replaces the earlier one's printer.
  std::vector<std::pair<QString, StationPrinter>> cloud;
  for (const auto& item : list) {
    if (!item.is_object()) continue;
    std::optional<StationPrinter> p;
    // The `try` covers a single entry, so one that cannot be read does not stop those after it.
    try {
      p = StationPrinter::fromCloud(item);
    } catch (const std::exception& e) {
      log(QStringLiteral("a printer from the cloud was skipped"), QString::fromUtf8(e.what()));
      continue;
    }
    if (!p) continue;
    const QString key = p->mergeKey();
    // With entries A, B and a second A, the result is the second A followed by B.
    auto same = std::find_if(cloud.begin(), cloud.end(), [&key](const auto& e) { return e.first == key; });
    if (same != cloud.end()) same->second = std::move(*p);
    else cloud.emplace_back(key, std::move(*p));
  }

  bool touched = false;
  // The cloud's own entries follow the cloud: kept, replaced or removed.
  for (int i = int(printers_.size()) - 1; i >= 0; --i) {
    // The walk runs from the end, so erasing an entry does not shift those still to be visited.
    // The device's own entries are left alone in this step.
    if (!printers_[size_t(i)].synced()) continue;
    const QString key = printers_[size_t(i)].mergeKey();
    auto it = std::find_if(cloud.begin(), cloud.end(), [&key](const auto& e) { return e.first == key; });
    if (it == cloud.end()) {
      printers_.erase(printers_.begin() + i);
      touched = true;
      continue;
    }
    StationPrinter fromCloud = std::move(it->second);
    // Taken out once matched, so the last step sees only printers that no synced entry stood for.
    // Should two synced entries share a key, the later one finds the match and the earlier one is
    // removed.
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
      // An integrated printer from the cloud is kept out only by a spooler printer of the same
      // name. With an empty host it names no spooler printer, so nothing covers it.
      return !mine.integrated() && !p.host().isEmpty() && mine.host() == p.host();
    });
    if (covered) continue;
    // A device's own entry found here is overwritten by the cloud's. As the new value is synced,
    // the entry follows the cloud from then on and goes when the cloud drops it.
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

  if (!touched) return;
  Q_EMIT changed();
  save();
}

}  // namespace tavrin
