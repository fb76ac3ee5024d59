/*
 * Drives the card-machine screen: typed fields and the last search live in the state object, while
 * the key, the chosen machine and the account are read through their own services at each look.
 * Button presses pass a busy check and start a detached coroutine, which sets busy, awaits through
 * scope_ and then writes its result and signals changed. OwnerGone out of that wait means the
 * state object is gone, so no member may be touched after it. The opening function picks the store
 * and client, loads a client of its own, and keeps both until the screen closes.
 */
#include "solin/screens/card_machine_setup.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "solin/local/dojo_local.h"
#include "solin/local/dojo_rules.h"
#include "solin/local/dojo_shop.h"
#include "solin/local/shop_db.h"
#include "solin/mode/solin_mode.h"
#include "solin/screens/solin_link.h"
#include "solin/solin_session.h"
#include "ui/sheets.h"

#include <QUrl>

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");
// What a field keeps of what is typed: a MID is at most 20 characters, a key far less than this.
constexpr qsizetype kLongestMid = 20;
constexpr qsizetype kLongestKey = 1024;

QString prefix() { return QString(dojo::kSecretKeyPrefix); }

// Made outside the coroutines below (the compiler mishandles braced lists kept in a coroutine's frame).
QVariantMap screenProps(QObject* setup) {
  QVariantMap props;
  props.insert(QStringLiteral("setup"), QVariant::fromValue(setup));
  return props;
}

std::unique_ptr<CardMachineSetupState> setupOver(QPointer<SolinSession> session, SolinApi api,
                                                  std::shared_ptr<DojoLocal> dojo, std::shared_ptr<ShopDb> db,
                                                  DevLog* log) {
  CardMachineSetupServices services;
  services.session = session;
  // Hands out copies of the one client taken when the screen opened.
  services.api = [api] { return api; };
  services.dojo = std::move(dojo);
  services.shop = std::make_shared<ShopDojoRecord>(std::move(db), log);
  services.log = log;
  return std::make_unique<CardMachineSetupState>(std::move(services));
}

// A machine of the search as the screen lists it.
QVariantMap machineOf(const Json& t) {
  // The raw status goes to the screen beside its wording, so the screen can tell the states apart
  // without comparing texts.
  const QString status = jr::textOr(t, {"status"});
  QVariantMap m;
  m.insert(QStringLiteral("tpi"), jr::textOr(t, {"tpi"}));
  m.insert(QStringLiteral("apiId"), jr::textOr(t, {"apiId"}));
  m.insert(QStringLiteral("status"), status);
  m.insert(QStringLiteral("words"), CardMachineSetupState::statusWords(status));
  return m;
}

// Closes a store opened for the screen alone, also when the screen could not be shown.
class ClosingStore {
 public:
  // `own` is false for the installed shop's store: the till is still using it, so it must stay
  // open when the screen goes.
  ClosingStore(std::shared_ptr<ShopDb> db, bool own) : db_(std::move(db)), own_(own) {}
  ~ClosingStore() {
    if (own_ && db_) db_->close();
  }

 private:
  std::shared_ptr<ShopDb> db_;
  bool own_;
};

}  // namespace

CardMachineSetupState::CardMachineSetupState(CardMachineSetupServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)) {
  // The account can arrive or change while the screen is open, so each session change gives the
  // MID field its one chance to fill before the properties are read again.
  if (s_.session)
    watch_ = connect(s_.session.data(), &SolinSession::changed, this, [this] {
      fillMidOnce();
      Q_EMIT changed();
    });
  // Covers a session that already has its account, for which no change signal may follow.
  fillMidOnce();
}

CardMachineSetupState::~CardMachineSetupState() {
  // Cut first, so a session signal cannot reach an object that is being taken apart.
  disconnect(watch_);
  // The typed key goes with the screen.
  key_.fill(QLatin1Char(' '));
  key_.clear();
}

QString CardMachineSetupState::statusWords(const QString& status) {
  if (status == QLatin1String("AVAILABLE")) return QStringLiteral("Ready");
  if (status == QLatin1String("BUSY")) return QStringLiteral("In use");
  if (status == QLatin1String("OFFLINE")) return QStringLiteral("Offline. Check it is switched on.");
  if (status.isEmpty()) return QStringLiteral("Unknown");
  // A status without its own wording is shown with its first letter as it came and the rest in
  // lower case: "PAIRING" becomes "Pairing".
  return status.left(1) + status.mid(1).toLower();
}

// The other methods here look into account() only behind this check or one like it, because both
// the session pointer and the account may be empty.
bool CardMachineSetupState::hasAccount() const { return s_.session && s_.session->account(); }

QString CardMachineSetupState::provider() const {
  return hasAccount() ? s_.session->account()->cardProvider.value_or(QString()) : QString();
}

bool CardMachineSetupState::showsDojo() const {
  const QString p = provider();
  return p.isEmpty() || p == QLatin1String("dojo");
}

// The flag is set even when the account has no MID. From then on a session change cannot replace
// what the owner has typed.
void CardMachineSetupState::fillMidOnce() {
  if (midFilled_ || !hasAccount()) return;
  midFilled_ = true;
  mid_ = s_.session->account()->dojoMid.value_or(QString()).left(kLongestMid);
}

// The text is cut before it is compared, so what is kept never exceeds 20 characters and setting
// the same value again sends no signal, which also ends a two-way binding's loop.
void CardMachineSetupState::setMid(const QString& text) {
  const QString t = text.left(kLongestMid);
  if (t == mid_) return;
  mid_ = t;
  Q_EMIT changed();
}

void CardMachineSetupState::setKey(const QString& text) {
  const QString t = text.left(kLongestKey);
  if (t == key_) return;
  key_ = t;
  Q_EMIT changed();
}

bool CardMachineSetupState::hasKey() const { return s_.dojo && s_.dojo->hasKey(); }

QString CardMachineSetupState::keyLine() const {
  const std::optional<QString> ending = s_.dojo ? s_.dojo->keyEnding() : std::nullopt;
  return QStringLiteral("A key ending in ") + ending.value_or(QStringLiteral("…")) + QStringLiteral(" is saved.");
}

// This is read by a property binding, so a store that throws counts as no machine chosen instead
// of letting the exception out into QML.
QString CardMachineSetupState::chosen() const {
  if (!s_.shop) return {};
  try {
    return s_.shop->terminalId();
  } catch (const std::exception&) {
    return {};
  }
}

// A chosen machine wins over the search list; the prompt to choose appears only when a search
// found something and nothing is chosen.
QString CardMachineSetupState::chosenLine() const {
  const QString id = chosen();
  if (!id.isEmpty()) return QStringLiteral("Card payments go to machine ") + id + QLatin1Char('.');
  if (!found_.isEmpty()) return QStringLiteral("Choose the machine beside this till.");
  return {};
}

QString CardMachineSetupState::midWarning() const {
  if (!s_.shop) return {};
  Json check;
  try {
    check = s_.shop->midCheckDetail();
  } catch (const std::exception&) {
    return {};
  }
  // Any other result, including a check that has not been made, gives no warning; one that cannot
  // be read was already answered with an empty text above.
  if (jr::textOr(check, {"result"}) != QLatin1String("differs")) return {};
  return QStringLiteral("The merchant ID on your last Dojo receipt (") + jr::textOr(check, {"receiptMid"}) +
         QStringLiteral(") is not the one you gave us (") + jr::textOr(check, {"accountMid"}) +
         QStringLiteral("). Card payments still work. Please check your MID.");
}

QString CardMachineSetupState::keyHint() const { return prefix() + QStringLiteral("…"); }

QString CardMachineSetupState::keyNote() const {
  return QStringLiteral("Your key is in your Dojo account and starts with ") + prefix() +
         QStringLiteral(". It is kept in this device's secure storage and is never sent to us.");
}

// Pass clearMessage as false when message_ has just been set: the text and the end of busy then
// reach the screen in one signal.
void CardMachineSetupState::setBusy(bool on, bool clearMessage) {
  busy_ = on;
  if (clearMessage) message_.clear();
  Q_EMIT changed();
}

// Leaves busy_ alone, so it suits refusals made before a request has set it.
void CardMachineSetupState::fail(const QString& text) {
  message_ = text;
  Q_EMIT changed();
}

void CardMachineSetupState::run(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), QPointer<DevLog>(s_.log), kSolin, what);
}

// --- how cards are taken -----------------------------------------------------------------------------------------

void CardMachineSetupState::saveCards(const QString& provider) {
  if (busy_) return;
  run(saveCardsNow(provider, std::nullopt), QStringLiteral("saving how the shop takes cards"));
}

// Saving the MID also makes Dojo the shop's provider. Fewer than six digits is refused here,
// before anything is sent: five digits give the message, six go on.
void CardMachineSetupState::saveMid() {
  if (busy_) return;
  const QString digits = dojo::digitsOf(mid_);
  if (digits.size() < 6) {
    fail(QStringLiteral("That does not look like a Dojo merchant ID. It is printed on your Dojo receipts."));
    return;
  }
  run(saveCardsNow(QStringLiteral("dojo"), digits), QStringLiteral("saving the Dojo merchant id"));
}

// Takes its arguments by value because the task outlives the call that started it. Without a
// signed-in account and a token that is not empty it ends with nothing changed.
QCoro::Task<> CardMachineSetupState::saveCardsNow(QString provider, std::optional<QString> mid) {
  QPointer<SolinSession> session = s_.session;
  if (!session || !session->token() || session->token()->isEmpty() || !session->account()) co_return;
  const QString token = *session->token();
  // A new MID is sent only with "dojo". Otherwise the account's present one goes along, so
  // choosing another provider does not send the MID as missing.
  const std::optional<QString> sent =
      provider == QLatin1String("dojo") && mid ? mid : session->account()->dojoMid;
  const SolinApi api = s_.api();
  DevLog* log = s_.log;
  setBusy(true);
  QString failure;
  try {
    const SolinAccount account = co_await scope_(api.updateCards(token, provider, sent));
    // The session may have gone while the request ran, hence the second look at the pointer.
    if (session) session->updateAccount(account);
    if (log) log->add(kSolin, QStringLiteral("cards are taken on ") + provider + QStringLiteral(" now"));
  } catch (const SolinApiException& e) {
    failure = e.message();
  } catch (const OwnerGone&) {
    // Must come before the catch-all: handling it there would go on to write message_ and busy_ of
    // an object that no longer exists.
    throw;
  } catch (...) {
    failure = QStringLiteral("Tavrin could not be reached. Check the internet and try again.");
  }
  message_ = failure;
  setBusy(false, false);
}

// --- the key and the machines ------------------------------------------------------------------------------------

void CardMachineSetupState::saveKey() {
  if (busy_) return;
  run(saveKeyNow(), QStringLiteral("saving the Dojo key"));
}

QCoro::Task<> CardMachineSetupState::saveKeyNow() {
  if (!s_.dojo) co_return;
  if (!DojoLocal::cleanKey(key_)) {
    fail(QStringLiteral("That does not look like a Dojo API key. It starts with ") + prefix() + QLatin1Char('.'));
    co_return;
  }
  // A copy of its own keeps the client alive for the whole save, even if the state object lets go
  // of its services.
  std::shared_ptr<DojoLocal> dojo = s_.dojo;
  DevLog* log = s_.log;
  setBusy(true);
  bool saved = false;
  try {
    co_await scope_(dojo->saveKey(key_));
    saved = true;
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // Neither the key nor the store's words are shown or logged.
  }
  if (!saved) {
    message_ = QStringLiteral("The key could not be saved on this device. Please try again.");
    setBusy(false, false);
    co_return;
  }
  // The field is emptied only after a successful save; after a failure the key stays there for
  // another try.
  key_.clear();
  if (log) log->add(kSolin, QStringLiteral("a Dojo key was saved on this device"));
  // Busy is released here because findNow takes it for itself; the search follows at once so that
  // the new key shows its machines.
  setBusy(false);
  co_await findNow();
}

void CardMachineSetupState::find() {
  if (busy_) return;
  run(findNow(), QStringLiteral("finding the Dojo machines"));
}

// Here a refusal is an answer with a status, not an exception. Outside 200 to 299 the answer's own
// message is shown and the machines of the earlier search stay listed.
QCoro::Task<> CardMachineSetupState::findNow() {
  if (!s_.dojo) co_return;
  std::shared_ptr<DojoLocal> dojo = s_.dojo;
  setBusy(true);
  const DojoAnswer a = co_await scope_(dojo->terminals());
  // Set directly instead of through setBusy, so that the end of busy, the message and the list go
  // out with one signal.
  busy_ = false;
  if (a.status < 200 || a.status > 299) {
    message_ = jr::textOr(a.body, {"message"}, QStringLiteral("Dojo could not be asked."));
    Q_EMIT changed();
    co_return;
  }
  found_.clear();
  // A body without a list leaves found_ empty and ends in the same message as an empty list;
  // entries that are not objects are passed over.
  if (const Json* list = jr::field(a.body, "terminals"); list && list->is_array()) {
    for (const Json& t : *list) {
      if (!t.is_object()) continue;
      found_ << machineOf(t);
    }
  }
  if (found_.isEmpty()) message_ = QStringLiteral("Dojo has no card machines on this account yet.");
  Q_EMIT changed();
}

// The index comes from the screen and may belong to a longer, earlier list, so it is checked
// against the present one. The store is written at once, without a task, so busy is not set.
void CardMachineSetupState::pick(int index) {
  if (busy_ || index < 0 || index >= found_.size() || !s_.shop) return;
  const QVariantMap t = found_.at(index).toMap();
  try {
    s_.shop->chooseTerminal(t.value(QStringLiteral("tpi")).toString(), t.value(QStringLiteral("apiId")).toString());
  } catch (const std::exception& e) {
    if (s_.log)
      s_.log->add(kSolin, QStringLiteral("the card machine could not be chosen"), QString::fromUtf8(e.what()),
                  LogLevel::error);
  }
  // Signalled after a failure too: the chosen line is read from the store again and shows what is
  // really kept there.
  Q_EMIT changed();
}

void CardMachineSetupState::removeKey() {
  if (busy_) return;
  run(removeKeyNow(), QStringLiteral("removing the Dojo key"));
}

namespace {

// The key's removal and the chosen machine's clearing run to their end whatever becomes of the screen.
QCoro::Task<> removeDojoKey(std::shared_ptr<DojoLocal> dojo, std::shared_ptr<DojoShop> shop, QPointer<DevLog> log) {
  // The key goes first. If that throws, the chosen machine is left as it was; if only the clearing
  // fails, the failure is logged and the key stays removed.
  co_await dojo->removeKey();
  try {
    if (shop) shop->clearTerminal();
  } catch (const std::exception& e) {
    if (log)
      log->add(kSolin, QStringLiteral("the card machine could not be cleared"), QString::fromUtf8(e.what()),
               LogLevel::error);
  }
  if (log) log->add(kSolin, QStringLiteral("the Dojo key was removed from this device"));
}

}  // namespace

QCoro::Task<> CardMachineSetupState::removeKeyNow() {
  if (!s_.dojo) co_return;
  setBusy(true);
  // The task holds its own shares of the client and the shop record, so it can finish after scope_
  // has given up waiting for it.
  auto removing = removeDojoKey(s_.dojo, s_.shop, QPointer<DevLog>(s_.log));
  co_await scope_(std::move(removing));
  // The list was found with the key that is now gone.
  found_.clear();
  setBusy(false);
}

// --- opening -----------------------------------------------------------------------------------------------------

QCoro::Task<> openSolinCardMachine(QPointer<SolinLink> link, QPointer<QQuickItem> caller) {
  if (!link || !link->ready()) co_return;
  const SolinScreenServices s = link->services();
  QPointer<SolinSession> session = s.session;
  if (!session || !session->account()) co_return;
  const QString accountId = session->account()->id;

  // The running shop's client and store when they are this account's: what is saved takes effect at once.
  std::shared_ptr<DojoLocal> dojo;
  std::shared_ptr<ShopDb> db;
  // The shop in the process may be another account's, so the ids are compared before its client or
  // store is used.
  if (s.mode && s.mode->accountId() == accountId) {
    dojo = s.mode->dojo();
    if (dojo && dojo->accountId() == accountId) db = s.mode->db();
  }
  bool own = false;
  // Both are replaced unless both were found, so a running shop's client is never paired with a
  // store opened here, nor the other way round.
  if (!dojo || !db) {
    try {
      db = s.mode ? s.mode->openDb(accountId) : nullptr;
    } catch (const std::exception& e) {
      if (s.log)
        s.log->add(kSolin, QStringLiteral("the shop could not be opened for the card machine"),
                   QString::fromUtf8(e.what()), LogLevel::error);
      co_return;
    }
    if (!db) co_return;
    own = true;
    dojo = s.makeDojo ? s.makeDojo(accountId) : nullptr;
  }
  // Stands before the checks and waits below, so each way out from here closes a store that was
  // opened for the screen.
  const ClosingStore closing(db, own);
  if (!dojo) {
    if (s.log)
      s.log->add(kSolin, QStringLiteral("the shop could not be opened for the card machine"),
                 QStringLiteral("no Dojo API address"), LogLevel::error);
    co_return;
  }
  if (own) co_await dojo->load();
  // Either may have gone while the client was loading.
  if (!link || !session) co_return;

  auto state = setupOver(session, link->api(), dojo, db, s.log);
  co_await sheets::openAt(caller, QUrl(QStringLiteral("qrc:/Tavrin/Solin/SolinCardMachineScreen.qml")),
                          screenProps(state.get()));
  // After the screen, which goes on the next turn of the event loop.
  state.release()->deleteLater();
}

}  // namespace tavrin
