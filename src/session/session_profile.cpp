// The device session's profile: applied whole (pairing, start-up), refreshed while the device runs, and the stored
// settings that belong to it (the signage, the own roll).
#include "session/session_profile.h"

#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "session/device_session.h"
#include "session/json_of.h"
#include "session/session_heartbeat.h"
#include "session/session_keys.h"
#include "session/session_pairing.h"
#include "session/session_papers.h"

#include <QUrl>
#include <exception>
#include <utility>

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");
const QString kPrints = QStringLiteral("prints");
const QString kInvoice = QStringLiteral("invoice");
const QString kCannotKeep = QStringLiteral("This device could not keep its pairing. Try again.");

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

SessionProfile::SessionProfile(SessionCore& core) : SessionPart(core) {}

SessionProfile::~SessionProfile() = default;

// --- the whole profile ------------------------------------------------------------------------------------------

QCoro::Task<> SessionProfile::applyMe(Json profile) {
  profile::standAlone(profile, f_.terminalId);
  co_await applyFull(profile::readFull(profile));
}

void SessionProfile::applyContact(const profile::ContactDetails& c) {
  set<&DeviceFields::branchAddress>(c.address);
  set<&DeviceFields::branchPostcode>(c.postcode);
  set<&DeviceFields::branchPhone>(c.phone);
  set<&DeviceFields::branchEmail>(c.email);
  set<&DeviceFields::branchWebsite>(c.website);
  set<&DeviceFields::legalName>(c.legalName);
  set<&DeviceFields::legalAddress>(c.legalAddress);
}

void SessionProfile::applyRulesFirst(const profile::BranchPolicy& p) {
  if (p.serviceCharge) {
    f_.serviceChargeRate = p.serviceCharge->rate;
    f_.serviceChargeServices = p.serviceCharge->services;
    f_.serviceChargeRemovable = p.serviceCharge->removable;
  }
  if (p.discountRules) {
    f_.discountRules = *p.discountRules;
    // Stored as JSON text, which SessionSettings::load runs through readDiscountRules again at the
    // next start. discountRulesValue has to be set whenever discountRules is, since it is
    // dereferenced on the strength of that one test.
    putString(keys::discountRules, QString::fromStdString(p.discountRulesValue->dump()));
  }
  if (p.vat) {
    f_.vatRegistered = p.vat->registered;
    f_.vatRate = p.vat->rate;
    f_.vatNumber = p.vat->number;
    if (!p.vat->number.isEmpty()) putString(keys::vatNumber, p.vat->number);
  }
  if (p.tenders) f_.tenders = *p.tenders;
  if (p.services) set<&DeviceFields::services>(*p.services);
}

void SessionProfile::applyRulesSecond(const profile::BranchPolicy& p, bool refresh) {
  set<&DeviceFields::payBeforeKitchen>(p.payBeforeKitchen);
  // Only the periodic refresh takes these four; applyFull passes false and leaves them as they are
  // until refreshMaster has run.
  if (refresh) {
    f_.loyaltyCard = p.loyaltyCard;
    f_.loyaltyJoinUrl = p.loyaltyJoinUrl;
    f_.loyaltyCardName = p.loyaltyCardName;
    f_.askFeedback = p.askFeedback;
  }
  f_.tableService = p.tableService;
  f_.unpaidToKitchen = p.unpaidToKitchen;
  set<&DeviceFields::kioskReceipt>(p.kioskReceipt.mode);
  set<&DeviceFields::kioskReceiptFromHour>(p.kioskReceipt.fromHour);
  if (p.tradingDayStartHour) set<&DeviceFields::tradingDayStartHour>(*p.tradingDayStartHour);
  if (p.stationPrinters) {
    // Spawned, so the rest of the profile does not wait for the printers. The own head is looked
    // at only inside this block: an answer without station printers leaves the own roll alone.
    if (stationPrinters_) spawn(stationPrinters_->applyServer(*p.stationPrinters), "branch printers");
    if (p.ownHead) applyOwnHead(*p.ownHead);
  }
}

// The values go two ways: to the own roll at once, if one is linked, and to the preferences, from
// which loadOwnRoll builds the same OwnRollValues at the next start, before the console has
// answered.
void SessionProfile::applyOwnHead(const profile::OwnHead& head) {
  set<&DeviceFields::ownPrinterTemplate>(head.designName);
  OwnRollValues v;
  v.dots = head.dots;
  v.density = head.density;
  v.method = head.method;
  v.shift = head.shift;
  if (links_.ownRoll) links_.ownRoll->apply(v);
  putInt(keys::printerDots, head.dots);
  if (head.density) putInt(keys::printerDensity, *head.density);
  putString(keys::printerMethod, head.method);
  putInt(keys::printerShift, head.shift);
}

// bleScan and the watch list keep their last value when the profile leaves them out, while the
// "now" flag and the seconds are replaced each time. Of these only bleScan is written to the
// preferences here.
void SessionProfile::applySensorTasks(const profile::SensorTasks& t) {
  if (t.bleScan) f_.bleScan = *t.bleScan;
  f_.bleScanNow = t.now;
  f_.bleScanSeconds = t.seconds;
  if (t.watch) f_.bleWatch = *t.watch;
  putBool(keys::bleScan, f_.bleScan);
  if (links_.sensors) links_.sensors->serve(f_.bleScan, f_.bleScanNow, f_.bleWatch);
}

// Tells a changed console setting from a repeated one by the value stored last time, which
// therefore has to be read before it is overwritten. With true stored and false chosen on the
// device, another true from the console leaves the bell off; a false followed by a true drops the
// device's choice, and the bell is on again. With nothing stored yet, the device's choice stays.
void SessionProfile::applyBellFromConsole(bool bell) {
  const auto previous = prefs_.getBool(keys::bell);
  putBool(keys::bell, bell);
  if (previous && *previous != bell) {
    // The console changed its mind: it wins over the choice made on this device.
    f_.bellHere.reset();
    drop(keys::bellHere);
  }
  f_.bell = f_.bellHere.value_or(bell);
}

// Returns true only when the host or the port differs, and only then writes the preference.
// refreshMaster uses the result to announce a moved address; applyFull ignores it because it
// notifies in any case.
bool SessionProfile::applyMaster(const profile::PeerAddress& a) {
  if (a.host == f_.masterHost && a.port == f_.masterPort) return false;
  f_.masterHost = a.host;
  f_.masterPort = a.port;
  putString(keys::masterAddr, a.stored());
  return true;
}

bool SessionProfile::applyStandby(const profile::PeerAddress& a) {
  if (a.host == f_.standbyHost && a.port == f_.standbyPort) return false;
  f_.standbyHost = a.host;
  f_.standbyPort = a.port;
  putString(keys::standbyAddr, a.stored());
  return true;
}

// The branch name is taken from f_, so a caller with a new name has to set the field first, as
// refreshMaster does.
void SessionProfile::applyBrand(const QString& text) {
  brand_.setBrand(Brand::fromJsonString(text));
  brand_.setBranchName(f_.branchName);
}

// Clears what belongs to the old branch: the staff sign-in, the unsent items in the local store,
// and whatever the hook looks after. Each of the last two has its own try block, so a failure in
// one is logged and neither skips the other nor stops the profile from being applied.
void SessionProfile::branchChange(const QString& old, const QString& now) {
  drop(keys::currentStaff);
  const QString detail = old + QStringLiteral(" → ") + now;
  log_.add(kDevice, QStringLiteral("branch changed — the old branch's staff sign-in was cleared"), detail);
  try {
    // A database that is not open takes the same path as a failed clear, so the log shows that the
    // old items were not removed.
    if (!store_) throw std::runtime_error("the device database is not open");
    const int dropped = store_->clearAll();
    if (dropped > 0)
      log_.add(kDevice,
               QStringLiteral("branch changed — %1 unsent item(s) from the old shop were dropped rather than posted "
                              "here")
                   .arg(dropped),
               detail, LogLevel::warn);
  } catch (const std::exception& e) {
    log_.add(kDevice, QStringLiteral("could not clear the old branch's queue"), QString::fromUtf8(e.what()),
             LogLevel::error);
  }
  if (branchChangeHook_) {
    try {
      branchChangeHook_();
    } catch (const std::exception& e) {
      log_.add(kDevice, QStringLiteral("could not clear the old branch's room"), QString::fromUtf8(e.what()),
               LogLevel::error);
    } catch (...) {
      log_.add(kDevice, QStringLiteral("could not clear the old branch's room"), std::nullopt, LogLevel::error);
    }
  }
}

// Applies the rules and the branch first, then the device's own settings, then waits for the hub,
// and stores the token and the identity near the end. Fields are changed along the way, so an
// exception leaves a half-applied profile: pairing has to put the old state back itself, while
// refreshMe catches the error and goes on with what is there.
QCoro::Task<> SessionProfile::applyFull(profile::FullProfile p) {
  if (p.policy.contact) applyContact(*p.policy.contact);
  applyRulesFirst(p.policy);

  // The branch, and what a change of branch leaves behind.
  const QString old = f_.branchSubdomain.trimmed();
  const QString now = p.subdomain.trimmed();
  // Three cases, compared without surrounding spaces. "north" followed by an empty name keeps
  // "north"; "north" followed by "south" clears the old branch's data before the field changes; an
  // empty old name, as on a device that has had no branch, takes the new one and clears nothing.
  if (!old.isEmpty() && now.isEmpty()) {
    log_.add(kDevice, QStringLiteral("an answer arrived with no branch on it — kept %1").arg(old), std::nullopt,
             LogLevel::warn);
  } else {
    if (!old.isEmpty() && old != now) branchChange(old, now);
    f_.branchSubdomain = p.subdomain;
  }
  if (hubClient_) hubClient_->setBranch(f_.branchKey, f_.branchSubdomain);
  if (f_.branchKey.isEmpty()) spawn(c_.pairing->ensureBranchKey(), "branch key");

  f_.currency = p.currency;
  if (!p.nfcToken.isEmpty()) {
    set<&DeviceFields::nfcToken>(p.nfcToken);
  }
  applyRulesSecond(p.policy, false);

  if (p.hasDevice) {
    f_.station = p.station;
    set<&DeviceFields::screens>(p.screens);
    set<&DeviceFields::orientation>(p.orientation);
    set<&DeviceFields::tabs>(p.tabs);
    set<&DeviceFields::hasDrawer>(p.hasDrawer);
    set<&DeviceFields::sharePrinter>(p.sharePrinter);
    set<&DeviceFields::printArrivals>(p.printArrivals);
    set<&DeviceFields::ordersView>(p.ordersView);
    f_.takesPayment = p.takesPayment;
    set<&DeviceFields::requireSignIn>(p.requireSignIn);
    putBool(keys::productSummary, p.productSummary);
    // The console's value is stored under its own key while a choice made on the device decides
    // what is in force. Unlike the bell, a changed console value does not drop the device's choice
    // here.
    f_.productSummary = f_.productSummaryHere.value_or(p.productSummary);
    applyBellFromConsole(p.bell);
    applySensorTasks(p.sensors);
  } else {
    log_.add(kDevice,
             QStringLiteral("an answer arrived with nothing about this machine — kept what the panel last said"),
             QStringLiteral("tabs=%1 orders=%2 drawer=%3")
                 .arg(f_.tabs.join(QLatin1Char(',')), f_.ordersView, yesNo(f_.hasDrawer)),
             LogLevel::warn);
  }
  log_.add(kDevice, QStringLiteral("settings from the console"),
           QStringLiteral("takesPayment=%1 screens=%2 orientation=%3 role=%4 station=%5")
               .arg(yesNo(f_.takesPayment), f_.screens, f_.orientation, p.roleAsArrived, f_.station));
  putBool(keys::takesPayment, f_.takesPayment);

  if (!f_.papersPending.contains(kPrints)) f_.prints = p.prints;
  if (p.printerTemplate) set<&DeviceFields::printerTemplate>(*p.printerTemplate);
  if (!f_.papersPending.contains(kInvoice)) set<&DeviceFields::invoice>(p.invoice);
  f_.update = p.update;
  f_.build = p.build;
  f_.terminalId = p.terminalId;
  f_.isMaster = p.isMaster;
  f_.realtime = p.realtime;

  applyMaster(p.master);
  // Set before the waits below, so if one of them fails, refreshMe's unanswered() finds the role
  // already heard and does not announce it a second time.
  f_.roleHeard = true;
  co_await scope_(hub_.adopt(p.hub));
  c_.heartbeat->offerBuild();
  co_await scope_(hub_.reportLan(headers()));
  if (f_.deviceToken && links_.remoteJobs) {
    links_.remoteJobs->start(headersProvider());
    jobsStarted_ = true;
  }

  set<&DeviceFields::syncMode>(p.syncMode);
  set<&DeviceFields::syncIntervalMinutes>(p.syncIntervalMinutes);
  set<&DeviceFields::cloudSync>(p.cloudSync);
  set<&DeviceFields::orderingNetwork>(p.orderingNetwork);

  if (p.branding) {
    const QString text = QString::fromStdString(p.branding->dump());
    putString(keys::branding, text);
    applyBrand(text);
  }

  if (f_.deviceToken) {
    // A token that cannot be kept ends the apply here, before the identity fields are stored, the
    // heartbeat is started and the change is announced. Without this a pairing would look complete
    // and be lost at the next start.
    const bool kept = co_await scope_(secrets_.write(keys::deviceToken, *f_.deviceToken));
    if (!kept) throw SessionError(kCannotKeep);
  }
  c_.storeInOrder<field::Sequence::identity>();

  c_.heartbeat->clearRejections();
  c_.heartbeat->startHeartbeat();
  notify();
}

// --- the refreshes ----------------------------------------------------------------------------------------------

QCoro::Task<> SessionProfile::refreshMe() {
  if (!f_.deviceToken || f_.deviceToken->isEmpty()) co_return;
  // A copy to compare with after each wait: the device may have been unpaired or paired anew
  // meanwhile, and an answer fetched with the old token must not be applied to the new pairing.
  const QString token = *f_.deviceToken;
  HttpRequest request;
  request.url = QUrl(config_.cloudBase() + QStringLiteral("/api/device/me"));
  request.headers.emplaceBack(QByteArrayLiteral("x-device-token"), token.toUtf8());
  request.timeoutMs = options_.startupProfileTimeoutMs;
  // Without an answer the role this device last stored is the one it goes on with.
  const auto unanswered = [this, &token] {
    // The exchange marks the role as heard and returns what it was before, so listeners are told
    // once at most: the first failure notifies, and a later one finds true and stays silent. A
    // changed token makes it do nothing.
    if (f_.deviceToken != token || std::exchange(f_.roleHeard, true)) return;
    notify();
  };
  try {
    const HttpResponse response = co_await scope_(http_.send(std::move(request)));
    if (f_.deviceToken != token) co_return;
    if (response.status != 200) {
      unanswered();
      co_return;
    }
    co_await scope_(applyMe(jsonOf(response)));
    // A paper choice the console has not taken yet goes again now that the console answers, and so does what
    // else waits for it.
    if (f_.deviceToken == token) {
      c_.papers->resendPending();
      Q_EMIT c_.owner.officeAnswered();
    }
  } catch (const OwnerGone&) {
    // Has to stand before the catch-all, which would swallow this exception and then run
    // unanswered() on the session's fields.
    throw;
  } catch (...) {
    // The profile comes again with the next refresh.
    unanswered();
  }
}

QCoro::Task<> SessionProfile::refreshMaster() {
  const auto answer = co_await scope_(c_.heartbeat->profileFromCloud(options_.refreshTimeoutMs));
  if (!answer) co_return;
  const HttpResponse& response = *answer;
  // Still paired with the same token, as the answer came; checked again after every later wait.
  const QString token = f_.deviceToken.value_or(QString());
  auto current = [&] { return f_.deviceToken == token; };

  profile::RefreshProfile r;
  try {
    // The whole answer is read into r before anything is applied, so an unreadable profile changes
    // no setting. The rejections are cleared even then.
    Json profile = jsonOf(response);
    profile::standAlone(profile, f_.terminalId);
    r = profile::readRefresh(profile);
  } catch (...) {
    c_.heartbeat->clearRejections();
    co_return;
  }
  // The console answers: a paper choice it has not taken yet goes again, and so does what else waits for it.
  c_.papers->resendPending();
  Q_EMIT c_.owner.officeAnswered();

  // Branch rules, build and update policy.
  if (r.policy.contact) applyContact(*r.policy.contact);
  applyRulesFirst(r.policy);
  applyRulesSecond(r.policy, true);
  if (r.build) f_.build = *r.build;
  if (r.update) f_.update = *r.update;
  c_.heartbeat->offerBuild();

  co_await scope_(hub_.adopt(r.hub));
  if (!current()) co_return;
  if (r.hasDevice) applySensorTasks(r.sensors);
  if (r.branchName && *r.branchName != f_.branchName) {
    set<&DeviceFields::branchName>(*r.branchName);
    brand_.setBranchName(f_.branchName);
  }
  if (r.deviceName && *r.deviceName != f_.deviceName) {
    set<&DeviceFields::deviceName>(*r.deviceName);
  }
  co_await scope_(hub_.reportLan(headers()));
  if (!current()) co_return;
  if (r.branding) {
    const QString text = QString::fromStdString(r.branding->dump());
    // Compared as text with the stored branding, so an unchanged brand is neither written nor
    // announced at every refresh. With nothing stored, the comparison is with an empty string.
    if (text != prefs_.getString(keys::branding).value_or(QString())) {
      putString(keys::branding, text);
      applyBrand(text);
      notify();
    }
  }
  const bool masterMoved = applyMaster(r.master);
  // Both addresses are applied in statements of their own; joined by || the second call would be
  // skipped whenever the master had moved. They change f_ before it is copied into n, so the
  // comparison below cannot see them, and the two flags carry the news instead.
  const bool standbyMoved = applyStandby(r.standby);
  // True for the first answer since the role was last unknown. It makes the early returns below
  // notify even when no setting changed, because listeners may still be waiting to learn that the
  // role is confirmed.
  const bool firstHeard = !std::exchange(f_.roleHeard, true);
  if (!r.hasDevice) {
    if (firstHeard) notify();
    co_return;
  }
  if (f_.branchKey.isEmpty()) spawn(c_.pairing->ensureBranchKey(), "branch key");

  // The change-tracked settings.
  DeviceFields n = f_;
  // n starts as a copy of f_ and collects the new values, so the two can be compared before
  // anything is replaced. An optional value the answer leaves out keeps the current one, while
  // plain ones such as isMaster and kioskLock are taken as they come.
  n.role = r.role.value_or(f_.role);
  n.isMaster = r.isMaster;
  n.isStandbyMaster = r.isStandbyMaster;
  n.realtime = r.realtime;
  n.station = r.station.value_or(f_.station);
  // A paper choice made on this device holds until the console confirms it.
  if (!f_.papersPending.contains(kPrints)) n.prints = r.prints.value_or(f_.prints);
  n.terminalId = r.terminalId.value_or(f_.terminalId);
  n.boardTemplate = r.board.templ.value_or(f_.boardTemplate);
  n.boardImageUrl = r.board.imageUrl.value_or(f_.boardImageUrl);
  n.boardImageFit = r.board.imageFit.value_or(f_.boardImageFit);
  n.boardX = r.board.x.value_or(f_.boardX);
  n.boardY = r.board.y.value_or(f_.boardY);
  n.boardZoom = r.board.zoom.value_or(f_.boardZoom);
  // An answer without a signage object empties the slides, whereas the dwell time, fit and slots
  // below fall back to their current values.
  n.slides = r.signage.isObject ? r.signage.slides : std::vector<SignageSlide>{};
  n.dwellSeconds = r.signage.dwellSeconds.value_or(f_.dwellSeconds);
  n.slideFit = r.signage.fit.value_or(f_.slideFit);
  n.slot = r.signage.slot.value_or(f_.slot);
  n.slotCount = r.signage.slotCount.value_or(f_.slotCount);
  n.kioskLock = r.kioskLock;
  n.kioskUnlockHash = r.kioskUnlockHash;
  n.syncMode = r.syncMode.value_or(f_.syncMode);
  n.syncIntervalMinutes = r.syncIntervalMinutes.value_or(f_.syncIntervalMinutes);
  n.cloudSync = r.cloudSync.value_or(f_.cloudSync);
  n.orderingNetwork = r.orderingNetwork.value_or(f_.orderingNetwork);

  // Every tracked setting is compared (the ordering network only follows the others); nothing waits from here on.
  if (field::same(n, f_, field::kTracked) && !masterMoved && !standbyMoved) {
    if (firstHeard) notify();
    co_return;
  }

  // Replaces every field at once, which is sound only because nothing has waited since n was
  // copied: a co_await in between would let a change made to f_ meanwhile be overwritten with the
  // older value.
  f_ = std::move(n);
  // The signage is several fields kept under one key as a single JSON text, so the callback writes
  // it when its key comes up. storeSignage reads f_, which is why the new values are moved in
  // first.
  c_.storeInOrder<field::Sequence::refresh>([this](const char* key) {
    if (std::string_view(key) == keys::signage) storeSignage();
  });
  notify();
}

// --- stored settings of the profile ----------------------------------------------------------------------------

void SessionProfile::readSignage(const QString& text) {
  if (text.isEmpty()) return;
  try {
    auto json = jr::parse(text.toStdString());
    if (!json) throw JsonError("stored signage is not JSON");
    if (!json->is_object()) return;
    f_.slides = profile::slidesOf(*json);
    const DeviceFields& d = deviceDefaults();
    f_.dwellSeconds = jr::clampToInt(double(jr::integerOr(*json, {"dwellSeconds"}, d.dwellSeconds)));
    f_.slideFit = jr::textOr(*json, {"fit"}, d.slideFit);
    f_.slot = jr::clampToInt(double(jr::integerOr(*json, {"slot"}, d.slot)));
    f_.slotCount = jr::clampToInt(double(jr::integerOr(*json, {"slots"}, d.slotCount)));
  } catch (...) {
    f_.slides.clear();
  }
}

// The entry names have to match those in readSignage: the slot count is kept as "slots" and the
// slide fit as "fit".
void SessionProfile::storeSignage() {
  Json slides = Json::array();
  for (const SignageSlide& s : f_.slides) slides.push_back(s.toJson());
  Json j = Json::object();
  j["slides"] = std::move(slides);
  j["dwellSeconds"] = f_.dwellSeconds;
  j["fit"] = jr::ss(f_.slideFit);
  j["slot"] = f_.slot;
  j["slots"] = f_.slotCount;
  putString(keys::signage, QString::fromStdString(j.dump()));
}

// Uses the four keys applyOwnHead writes. Dots and density without a stored value keep what
// OwnRollValues starts with; the method falls back to "auto" and the shift to 0.
void SessionProfile::loadOwnRoll() {
  if (!links_.ownRoll) return;
  OwnRollValues v;
  if (auto dots = prefs_.getInt(keys::printerDots)) v.dots = jr::clampToInt(double(*dots));
  if (auto density = prefs_.getInt(keys::printerDensity)) v.density = jr::clampToInt(double(*density));
  v.method = prefs_.getString(keys::printerMethod).value_or(QStringLiteral("auto"));
  v.shift = jr::clampToInt(double(prefs_.getInt(keys::printerShift).value_or(0)));
  links_.ownRoll->apply(v);
}

}  // namespace tavrin
