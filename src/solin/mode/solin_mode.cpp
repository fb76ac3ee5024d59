/*
 * Puts one account's local shop to work on this till, pairs the device with the token kept in that
 * shop's store, and takes both away again. The installed shop and its account id are the shared
 * state: install sets them together, uninstall clears them, and the store and Dojo getters answer
 * null in between. Activation installs before it pairs, because the token comes out of the store;
 * deactivation unpairs before it uninstalls. At launch the stored device token decides whether the
 * shop comes back or the till starts unpaired.
 */
#include "solin/mode/solin_mode.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "session/session_keys.h"
#include "core/platform/tasks.h"
#include "solin/local/dojo_local.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "solin/solin_session.h"
#include "ui/staff_pin.h"

#include <QPointer>

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");

QString digits(ShopRandom& random, int count) {
  QString out;
  std::array<quint8, 1> b{};
  while (out.size() < count) {
    random.fill(b.data(), 1);
    // 250 is 25 times 10, so bytes 0 to 249 give each digit 25 times; keeping 250 to 255 would
    // favour 0 to 5. A byte of 137 gives 7, while 253 is drawn again.
    if (b[0] >= 250) continue;  // keeps every digit equally likely
    out += QChar(u'0' + b[0] % 10);
  }
  return out;
}

}  // namespace

SolinMode::SolinMode(SolinModeServices services, QObject* parent) : QObject(parent), s_(std::move(services)) {}

SolinMode::~SolinMode() { uninstall(); }

// Looks at the prefix alone, so a true answer does not say which shop the token belongs to;
// prepareAtLaunch compares the whole token for that.
bool SolinMode::isSolinToken(const std::optional<QString>& token) {
  return token && token->startsWith(kTokenPrefix);
}

std::shared_ptr<ShopDb> SolinMode::db() const { return shop_ ? shop_->sharedDb() : nullptr; }

std::shared_ptr<DojoLocal> SolinMode::dojo() const { return shop_ ? shop_->dojo() : nullptr; }

QString SolinMode::folderFor(const QString& accountId) const { return ShopDb::folderFor(s_.appSupport, accountId); }

std::shared_ptr<ShopDb> SolinMode::openDb(const QString& accountId) const {
  return ShopDb::openFor(s_.appSupport, accountId, s_.clock, s_.random);
}

// A stored PIN of the right form and length is kept, so installing again does not change it; a
// missing or malformed one is replaced.
void SolinMode::ensureStartingPins() {
  auto ensure = [this](const char* key, int count) {
    if (StaffPin::isPinText(s_.prefs.getString(key).value_or(QString()), count)) return;
    s_.prefs.setString(key, digits(s_.random, count));
  };
  ensure(StaffPin::kBossStartKey, StaffPin::kBossDigits);
  ensure(StaffPin::kStaffStartKey, StaffPin::kStaffDigits);
}

// True only when this call seeded a new shop, which activate uses to report the end of set-up.
// Asking again for the installed account changes nothing and answers false.
bool SolinMode::install(SolinSession& session, const SolinAccount& account) {
  if (shop_ && shop_->installed() && accountId_ == account.id) return false;
  // The former shop goes first, so a throw further down leaves no shop installed.
  uninstall();
  ensureStartingPins();

  LocalShopSetup setup;
  setup.folder = folderFor(account.id);
  setup.deviceId = session.deviceId();
  setup.menuChoice = session.menuChoice().isEmpty() ? QStringLiteral("empty") : session.menuChoice();
  setup.random = &s_.random;
  LocalApiServices& api = setup.services;
  QPointer<SolinSession> who(&session);
  api.account = [who]() -> std::optional<SolinAccount> { return who ? who->account() : std::nullopt; };
  if (s_.dojo) api.dojo = s_.dojo(account.id);
  if (api.dojo) {
    // The key is read at once; every request the shop answers waits for it too.
    auto loading = [](std::shared_ptr<DojoLocal> dojo) -> QCoro::Task<> { co_await dojo->load(); };
    // The task takes the pointer as a parameter, which its coroutine frame keeps; a capture would
    // die with the lambda at the end of this block.
    runDetached(loading(api.dojo), QPointer<DevLog>(&s_.log), kSolin, QStringLiteral("reading the Dojo key"));
  }
  // The hook is looked up when a day closes, so one set after install is still called.
  api.dayClosed = [this] {
    if (hooks_.dayClosed) hooks_.dayClosed();
  };
  api.bases = s_.bases;
  api.clock = &s_.clock;
  api.log = &s_.log;
  api.pins = &s_.pins;
  std::unique_ptr<LocalShop> shop = LocalShop::install(s_.zone, std::move(setup));
  if (shop->seeded())
    s_.log.add(kSolin, QStringLiteral("a new shop was set up on this device"),
               QStringLiteral("menu: ") + (session.menuChoice().isEmpty() ? QStringLiteral("empty") : session.menuChoice()));
  shop_ = std::move(shop);
  accountId_ = account.id;
  s_.prefs.remove(keys::hubHost);
  s_.prefs.remove(keys::hubPort);
  return shop_->seeded();
}

void SolinMode::uninstall() {
  if (shop_) shop_->uninstall();
  shop_.reset();
  accountId_.clear();
}

QCoro::Task<> SolinMode::activate(SolinSession& session, DeviceSession& device) {
  if (!session.signedIn() || !session.account()) throw SolinStateError("Sign in to your shop first.");
  QPointer<SolinSession> who(&session);
  QPointer<DeviceSession> paired(&device);
  const SolinAccount account = *session.account();
  if (install(session, account) && hooks_.setUpEnded) hooks_.setUpEnded();
  const std::shared_ptr<ShopDb> store = db();
  const QString token = store ? store->meta(QStringLiteral("deviceToken")).value_or(QString()) : QString();
  if (!isSolinToken(token)) throw SolinStateError("This shop has no till on this device.");
  if (who) who->release();
  if (!paired) co_return;
  auto pairing = paired->pair(token);
  co_await std::move(pairing);
}

// A token of another kind stays paired. If unpairing throws, the shop remains installed.
QCoro::Task<> SolinMode::deactivate(DeviceSession& device) {
  if (s_.stopRemoteJobs) s_.stopRemoteJobs();
  if (isSolinToken(device.fields().deviceToken)) {
    auto unpairing = device.unpair();
    co_await scope_(std::move(unpairing));
  }
  uninstall();
}

QCoro::Task<> SolinMode::prepareAtLaunch(SolinSession& session) {
  std::optional<QString> stored;
  try {
    auto reading = s_.secrets.read(QString::fromLatin1(keys::deviceToken));
    // A failed read counts as no token, and nothing is changed then.
    stored = co_await scope_(std::move(reading));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    stored.reset();
  }
  if (!isSolinToken(stored)) co_return;

  if (session.signedIn() && session.account()) {
    try {
      install(session, *session.account());
      const auto token = db() ? db()->meta(QStringLiteral("deviceToken")) : std::nullopt;
      // If the stored token came from shop A and the signed-in account opens shop B, the two
      // differ: B is uninstalled and the token removed.
      if (token && *token == *stored) {
        if (hooks_.putBackAtLaunch) hooks_.putBackAtLaunch();
        co_return;
      }
      s_.log.add(kSolin, QStringLiteral("this till belonged to another shop; it starts again"), std::nullopt,
                 LogLevel::warn);
    } catch (const std::exception& e) {
      s_.log.add(kSolin, QStringLiteral("the shop on this device could not be opened"), QString::fromUtf8(e.what()),
                 LogLevel::error);
    }
    uninstall();
  }
  // The device starts unpaired and the till shows its set-up screens.
  try {
    auto removing = s_.secrets.remove(QString::fromLatin1(keys::deviceToken));
    // OwnerGone must escape the catch-all, since the steps below use members.
    co_await scope_(std::move(removing));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // A token that cannot be removed is refused on the device anyway (no shop answers it).
  }
  s_.prefs.remove(keys::role);
  Preferences& prefs = s_.prefs;
  auto removed = prefs.written();
  co_await std::move(removed);
}

}  // namespace tavrin
