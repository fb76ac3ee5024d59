// The device session's stored settings read at start-up, and the choices made on the device itself.
#include "session/session_settings.h"

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "session/profile_reader.h"
#include "session/session_heartbeat.h"
#include "session/session_keys.h"
#include "session/session_profile.h"

#include <algorithm>

namespace tavrin {

namespace {

const QString kPrints = QStringLiteral("prints");
const QString kInvoice = QStringLiteral("invoice");

// A QSet has no fixed order, so the list is sorted to give the same stored text for the same
// names.
QStringList sortedList(const QSet<QString>& set) {
  QStringList l(set.begin(), set.end());
  l.sort();
  return l;
}

}  // namespace

SessionSettings::SessionSettings(SessionCore& core) : SessionPart(core) {}

SessionSettings::~SessionSettings() = default;

// --- loading ----------------------------------------------------------------------------------------------------

QCoro::Task<> SessionSettings::load() {
  // Raised first, because the setters below write to the preferences only once this is true; a
  // choice made earlier changes the field alone.
  prefsOpen_ = true;

  const QString stored = prefs_.getString(keys::serverBase).value_or(QString());
  const QString cloud = stored.isEmpty() ? config_.defaultCloudBase() : stored;
  config_.setCloudBase(cloud);
  config_.setApiBase(cloud);

  co_await scope_(hub_.restore());

  // Both secrets are read here, so that nothing below waits and a profile answer cannot land halfway through.
  const auto token = co_await scope_(secrets_.read(keys::deviceToken));
  const auto branchKey = co_await scope_(secrets_.read(keys::branchKey));
  // An empty stored token counts as none, so the device is treated as unpaired and the calls that
  // depend on a token are skipped.
  if (token && !token->isEmpty()) f_.deviceToken = *token;
  if (f_.deviceToken) {
    if (links_.remoteJobs) {
      links_.remoteJobs->start(headersProvider());
      jobsStarted_ = true;
    }
    // The request goes out now, but its answer is handled only after the stored values below are
    // in place, so the profile lands on top of them and not the other way round.
    spawn(c_.profile->refreshMe(), "profile at start-up");
  }

  auto str = [this](const char* key) { return prefs_.getString(key).value_or(QString()); };
  const DeviceFields& d = deviceDefaults();

  // Every field kept under a key of its own, as the table of device_fields.h gives it; then the others.
  field::loadStored(prefs_, f_);
  f_.branchKey = branchKey.value_or(QString());
  // The console's choice holds unless one was made on this device.
  f_.productSummary = f_.productSummaryHere.value_or(prefs_.getBool(keys::productSummary).value_or(d.productSummary));
  f_.bell = f_.bellHere.value_or(prefs_.getBool(keys::bell).value_or(d.bell));

  const profile::PeerAddress master = profile::peerFromStored(str(keys::masterAddr));
  f_.masterHost = master.host;
  f_.masterPort = master.port;
  const profile::PeerAddress standby = profile::peerFromStored(str(keys::standbyAddr));
  f_.standbyHost = standby.host;
  f_.standbyPort = standby.port;

  // The pending keys survive a restart this way: the stored paper choice stays protected from the
  // profile, and the first refresh that succeeds sends it again.
  f_.papersPending.clear();
  for (const QString& name : prefs_.getStringList(keys::papersPending).value_or(QStringList{}))
    f_.papersPending.insert(name);

  if (auto text = prefs_.getString(keys::discountRules)) {
    try {
      if (auto rules = jr::parse(text->toStdString()); rules && rules->is_array())
        f_.discountRules = profile::readDiscountRules(*rules);
    } catch (...) {
      // A stored list that cannot be read leaves the rules as they were.
    }
  }

  f_.kioskReceipt = profile::kioskReceiptModeOf(prefs_.getString(keys::kioskReceipt));
  f_.kioskReceiptFromHour = profile::kioskReceiptFromHourOf(prefs_.getInt(keys::kioskReceiptFromHour));
  c_.profile->readSignage(str(keys::signage));

  c_.profile->loadOwnRoll();
  if (links_.designs) spawn(links_.designs->load(), "ticket designs");

  // applyBrand also hands on f_.branchName, so it comes after the stored fields have been loaded.
  c_.profile->applyBrand(str(keys::branding));

  f_.loaded = true;
  notify();

  if (f_.deviceToken) {
    spawn(c_.heartbeat->refreshBranding(), "branding");
    if (links_.designs) spawn(links_.designs->refresh(*f_.deviceToken), "ticket designs");
    // Follows the full profile because it brings what applyFull does not set, such as the standby
    // address, the board, the slides and the loyalty card.
    spawn(c_.profile->refreshMaster(), "profile refresh");
    c_.heartbeat->startHeartbeat();
  }
}

// --- choices made on the device ---------------------------------------------------------------------------------

void SessionSettings::setBellHere(bool on) {
  // Kept apart from the console's own value, so the choice holds until the console sends something
  // other than it sent before; applyBellFromConsole then drops it.
  f_.bellHere = on;
  f_.bell = on;
  if (prefsOpen_) putBool(keys::bellHere, on);
  notify();
}

void SessionSettings::setTradingDayStartHour(int hour) {
  hour = std::clamp(hour, 0, 23);
  // Every menu download gives the hour again; the same hour is neither written (a preferences write waits for the
  // disk) nor announced.
  if (prefsOpen_ && prefs_.getInt(keys::tradingDayStartHour) != hour) putInt(keys::tradingDayStartHour, hour);
  if (f_.tradingDayStartHour == hour) return;
  f_.tradingDayStartHour = hour;
  notify();
}

void SessionSettings::setProductSummary(bool on) {
  f_.productSummaryHere = on;
  f_.productSummary = on;
  if (prefsOpen_) putBool(keys::productSummaryHere, on);
  notify();
}

void SessionSettings::setKdsLanes(int n) {
  f_.kdsLanesHere = std::clamp(n, 0, 5);
  if (prefsOpen_) putInt(keys::kdsLanesHere, f_.kdsLanesHere);
  notify();
}

void SessionSettings::setSharePrinter(bool on) {
  // There is no separate device choice for this setting, so the next whole profile with a device
  // section replaces it.
  f_.sharePrinter = on;
  if (prefsOpen_) putBool(keys::sharePrinter, on);
  notify();
}

void SessionSettings::setPrintArrivals(bool on) {
  f_.printArrivals = on;
  if (prefsOpen_) putBool(keys::printArrivals, on);
  notify();
}

void SessionSettings::setMaster(bool on) {
  f_.isMaster = on;
  if (prefsOpen_) putBool(keys::isMaster, on);
  notify();
}

void SessionSettings::chooseTerminal(const QString& id) {
  f_.terminalId = id.trimmed();
  if (prefsOpen_) putString(keys::terminalId, f_.terminalId);
  notify();
}

void SessionSettings::setServer(const QString& address) {
  QString base = address.trimmed();
  if (base.isEmpty()) base = config_.defaultCloudBase();
  if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
    base = QStringLiteral("https://") + base;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  config_.setCloudBase(base);
  config_.setApiBase(base);
  if (prefsOpen_) putString(keys::serverBase, base);
  notify();
}

void SessionSettings::applyPapers(std::optional<QString> invoice, std::optional<QString> prints) {
  // An absent value leaves that paper and its pending mark alone. The mark is set together with
  // the value, so a profile arriving before the console has confirmed the choice cannot overwrite
  // it; sending is left to SessionPapers.
  if (prints) {
    f_.prints = *prints;
    f_.papersPending.insert(kPrints);
    if (prefsOpen_) {
      putString(keys::prints, *prints);
      putStringList(keys::papersPending, sortedList(f_.papersPending));
    }
  }
  if (invoice) {
    f_.invoice = *invoice;
    f_.papersPending.insert(kInvoice);
    if (prefsOpen_) {
      putString(keys::invoice, *invoice);
      putStringList(keys::papersPending, sortedList(f_.papersPending));
    }
  }
  notify();
}

void SessionSettings::papersConfirmed(const QStringList& names) {
  for (const QString& n : names) f_.papersPending.remove(n);
  // Written back even when the set is now empty, or the next start would load the old names and
  // send the papers again.
  if (prefsOpen_) putStringList(keys::papersPending, sortedList(f_.papersPending));
}

}  // namespace tavrin
