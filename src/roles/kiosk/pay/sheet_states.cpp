/*
 * Turns what a customer scans or types on a kiosk sheet into a discount on the kiosk's state. Both
 * sheets run alike: `open` binds the state, `key` gathers characters, and Enter starts a coroutine
 * that sorts the text by kind, awaits the matching `KioskDiscounts` call and signals the outcome
 * to QML. The sheets hold the text and their open flags, while passes, cards and voucher errors
 * stay in the state and are read from it when asked. Scans and submissions do nothing before
 * `open`, and a sheet that was open and has been closed cannot be opened again.
 */
#include "roles/kiosk/pay/sheet_states.h"

#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "printing/qr_code.h"
#include "roles/kiosk/pay/pay_rules.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"

#include <QFile>
#include <QRegularExpression>

namespace tavrin {

using kiosk::KioskState;

namespace {

const QString kChannel = QStringLiteral("kiosk");

// The link host is read from the preferences at each call, so a changed setting counts from the
// next scan.
std::optional<PartnerScan> passOf(const KioskState& state, const QString& text) {
  const QString host = PartnerScan::linkHostFrom(state.context().s.prefs.getString(PartnerScan::kLinkHostKey));
  return partnerScanOf(text, host);
}

bool runsLoyaltyCard(const KioskState* state) { return state && state->session() && state->session()->loyaltyCard(); }

// The log goes in as a QPointer, which turns null when the log is destroyed, so a task still
// running then holds no dangling pointer.
void report(QCoro::Task<> task, KioskState* state, const char* what) {
  runDetached(std::move(task), state ? QPointer<DevLog>(&state->context().s.log) : QPointer<DevLog>(), kChannel,
              QString::fromLatin1(what));
}

}  // namespace

// Reads the state at the moment of the call; the sheets ask for it after `applyLoyaltyCard` has
// succeeded, so that the stamps and the payable amount include the card's effect.
QString loyaltyNoticeOf(KioskState& state) {
  const kiosk::KioskDiscounts& d = state.discounts();
  return kiosk_pay::loyaltyNotice(d.loyaltyName(), d.rewardReady(), d.loyaltyStamps(), d.stampTarget(),
                                  state.payable());
}

QString partnerNoticeOf(KioskState& state) {
  const kiosk::KioskDiscounts& d = state.discounts();
  if (!d.partnerPass()) return {};
  return kiosk_pay::partnerNotice(d.partnerPass()->partnerName, d.partnerOffer());
}

// --- the scan sheet ---

ScanSheetState::ScanSheetState(QObject* parent) : QObject(parent) {}
// Closing here gives the open count back even when QML destroys the sheet without calling `close`.
ScanSheetState::~ScanSheetState() { close(); }

void ScanSheetState::open(QObject* state) {
  if (auto* kiosk = qobject_cast<KioskState*>(state)) open(*kiosk);
}

// A second call while open would count the sheet twice, and after `close` the scope is closed too,
// so both cases return early.
void ScanSheetState::open(KioskState& state) {
  if (open_ || closed_) return;
  state_ = &state;
  open_ = true;
  state.discounts().scanSheetOpened();
  // Getters such as `heading` and `joinUrl` read the state live, so its signal is passed on to
  // make QML read them again.
  connect(&state, &KioskState::changed, this, &ScanSheetState::changed);
  Q_EMIT changed();
}

void ScanSheetState::close() {
  // Keeps the opened and closed counts paired: the destructor's call after an explicit `close`
  // ends here. A sheet never opened also ends here, with `closed_` still false, so it can be
  // opened later.
  if (!open_) return;
  open_ = false;
  closed_ = true;
  if (state_) state_->discounts().scanSheetClosed();
  scope_.close();
}

bool ScanSheetState::loyaltyCardOn() const { return runsLoyaltyCard(state_); }

QString ScanSheetState::cardName() const {
  return state_ ? state_->discounts().loyaltyCardName() : QStringLiteral("Loyalty Card");
}

QString ScanSheetState::heading() const {
  return loyaltyCardOn() ? QStringLiteral("Scan your ") + cardName() : QStringLiteral("Have the app?");
}

QString ScanSheetState::line() const {
  return loyaltyCardOn()
             ? QStringLiteral("Open the card in your phone's Wallet, or the app, and hold the QR under the scanner")
             : QStringLiteral("Hold the QR from the app under the scanner");
}

QString ScanSheetState::joinUrl() const {
  return state_ && state_->session() ? state_->session()->fields().loyaltyJoinUrl : QString();
}

bool ScanSheetState::showJoin() const {
  if (!loyaltyCardOn() || busy_) return false;
  const QString url = joinUrl();
  if (url.isEmpty()) return false;
  // A trial encoding decides whether the panel can show its code. The getter runs again whenever a
  // binding is refreshed, hence the flag that limits the log entry to one per sheet object.
  if (!qr::encode(url)) {
    if (!joinRefusedLogged_ && state_) {
      joinRefusedLogged_ = true;
      state_->context().s.log.addLimited(kChannel, QStringLiteral("the loyalty join address is too long for a QR code"),
                                         QStringLiteral("%1 characters").arg(url.size()), LogLevel::warn,
                                         24LL * 3600 * 1000);
    }
    return false;
  }
  return true;
}

void ScanSheetState::key(const QString& text, bool enter) {
  if (!open_) return;
  if (enter) {
    const QString scan = buffer_;
    // The buffer is emptied before the scan is handed over, so the next one starts fresh even if
    // `take` drops this one.
    buffer_.clear();
    Q_EMIT changed();
    take(scan);
    return;
  }
  if (!kiosk_pay::keyJoins(buffer_, text)) return;
  // Adds what still fits: with a limit of 200 and 198 characters held, a text of three gives two.
  // The buffer never passes the limit, which matters because `left` with a negative count would
  // return the whole text.
  buffer_ += text.left(kiosk_pay::kScanLimit - buffer_.size());
  Q_EMIT changed();
}

void ScanSheetState::take(const QString& text) {
  // Blanks are trimmed before the cut, so leading ones use up none of the limit.
  const QString scan = text.trimmed().left(kiosk_pay::kScanLimit);
  if (scan.isEmpty() || busy_ || !open_ || !state_) return;
  // A QCoro task starts running at once, so `busy_` is already set when this returns and a scan
  // arriving next is dropped.
  report(takeScan(scan), state_, "checking a scan");
}

// The text is taken by value because the coroutine outlives the caller's argument. `take` has
// checked `state_` before it is dereferenced here.
QCoro::Task<> ScanSheetState::takeScan(QString text) {
  busy_ = true;
  message_.clear();
  Q_EMIT changed();
  KioskState& state = *state_;
  kiosk::KioskDiscounts& d = state.discounts();
  // No value means accepted; a value is the refusal to show.
  std::optional<QString> message;
  QString kind;
  // Matches "1234" but not "12345".
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  if (const std::optional<PartnerScan> pass = passOf(state, text)) {
    const bool ok = co_await scope_(d.applyPartnerPass(*pass));
    if (ok) {
      busy_ = false;
      Q_EMIT changed();
      Q_EMIT accepted(QStringLiteral("partner"), partnerNoticeOf(state));
      co_return;
    }
    // A refusal without a reason, whether missing or empty, gets a general text, since an empty
    // message would leave the customer with no explanation.
    message = d.partnerError().value_or(QString());
    if (message->isEmpty()) message = QStringLiteral("That VIP pass cannot be used here.");
  } else if (loyaltyCardOn() && loyaltyScanOf(text)) {
    kind = QStringLiteral("loyalty");
    const bool ok = co_await scope_(d.applyLoyaltyCard(text));
    if (!ok) message = d.loyaltyError().value_or(QStringLiteral("That card could not be read."));
  } else if (fourDigits.match(text).hasMatch()) {
    kind = QStringLiteral("app");
    message = co_await scope_(d.identifyAppCode(text));
  } else {
    message = loyaltyCardOn() ? QStringLiteral("That is not a ") + cardName() + QStringLiteral(".")
                              : QStringLiteral("That is not a code from the app.");
  }
  // Cleared before any signal, so that QML handlers find the sheet idle.
  busy_ = false;
  if (!message) {
    Q_EMIT changed();
    QString notice;
    if (kind == QLatin1String("loyalty"))
      notice = loyaltyNoticeOf(state);
    else if (!d.firstName().isEmpty())
      notice = QStringLiteral("Hello, ") + d.firstName();
    Q_EMIT accepted(kind, notice);
    co_return;
  }
  // Characters that came in during the check are discarded, so they do not become the start of the
  // next scan.
  buffer_.clear();
  message_ = *message;
  Q_EMIT changed();
  Q_EMIT focusAgain();
}

// --- the voucher sheet ---

VoucherSheetState::VoucherSheetState(QObject* parent) : QObject(parent) {}
VoucherSheetState::~VoucherSheetState() { close(); }

void VoucherSheetState::open(QObject* state) {
  if (auto* kiosk = qobject_cast<KioskState*>(state)) open(*kiosk);
}

void VoucherSheetState::open(KioskState& state) {
  if (open_ || closed_) return;
  state_ = &state;
  open_ = true;
  // The same counter as the scan sheet's, so the kiosk treats either sheet as an open scan sheet.
  state.discounts().scanSheetOpened();
  connect(&state, &KioskState::changed, this, &VoucherSheetState::changed);
  Q_EMIT changed();
}

void VoucherSheetState::close() {
  if (!open_) return;
  open_ = false;
  closed_ = true;
  if (state_) state_->discounts().scanSheetClosed();
  scope_.close();
}

QString VoucherSheetState::clean() const { return kiosk_pay::voucherClean(entered_); }
QString VoucherSheetState::shown() const { return kiosk_pay::voucherShown(clean()); }
bool VoucherSheetState::voucherBusy() const { return state_ && state_->discounts().voucherBusy(); }
// Concerns the voucher code alone. `submit` does not ask it, because a pass or card is applied
// whatever its cleaned length; `submitNow` checks a voucher's length again.
bool VoucherSheetState::canApply() const { return !voucherBusy() && clean().size() >= kiosk_pay::kShortestVoucher; }
QString VoucherSheetState::voucherError() const {
  return state_ ? state_->discounts().voucherError().value_or(QString()) : QString();
}
QString VoucherSheetState::loyaltyError() const {
  return state_ ? state_->discounts().loyaltyError().value_or(QString()) : QString();
}

// All changes to `entered_` pass through here, so the values derived from it (`clean`, `shown`,
// `canApply`) are announced together; an unchanged text sends no signal.
void VoucherSheetState::setEntered(QString text) {
  if (text == entered_) return;
  entered_ = std::move(text);
  Q_EMIT changed();
}

void VoucherSheetState::key(const QString& text, bool enter, bool backspace) {
  if (!open_) return;
  if (enter) {
    submit();
    return;
  }
  if (backspace) {
    this->backspace();
    return;
  }
  // Joined first, then cut: 199 characters and a text of three give 200. At the limit the result
  // equals the old text, and `setEntered` stays silent.
  if (kiosk_pay::keyJoins(entered_, text)) setEntered((entered_ + text).left(kiosk_pay::kScanLimit));
}

void VoucherSheetState::type(const QString& character) { setEntered(kiosk_pay::voucherTyped(entered_, character)); }
void VoucherSheetState::backspace() { setEntered(kiosk_pay::voucherBackspace(entered_)); }
void VoucherSheetState::clear() { setEntered(QString()); }

void VoucherSheetState::submit() {
  if (!open_ || !state_) return;
  // The coroutine works on its own copy, so keys pressed during the check do not alter what is
  // being checked.
  report(submitNow(entered_), state_, "checking a voucher");
}

// Passes and cards are looked for in the text as entered, before `voucherClean` reduces it to a
// voucher code. A refused pass or card empties the field, while a refused voucher stays there to
// be corrected.
QCoro::Task<> VoucherSheetState::submitNow(QString entered) {
  KioskState& state = *state_;
  kiosk::KioskDiscounts& d = state.discounts();
  if (const std::optional<PartnerScan> pass = passOf(state, entered)) {
    const bool ok = co_await scope_(d.applyPartnerPass(*pass));
    if (ok) {
      Q_EMIT closeWith(false, partnerNoticeOf(state));
      co_return;
    }
    setEntered(QString());
    // Sent after the field is emptied, and left out when there is no reason to show.
    if (d.partnerError() && !d.partnerError()->isEmpty()) Q_EMIT partnerRefused(*d.partnerError());
    co_return;
  }
  if (runsLoyaltyCard(&state) && loyaltyScanOf(entered)) {
    const bool ok = co_await scope_(d.applyLoyaltyCard(entered));
    if (ok) {
      Q_EMIT closeWith(false, loyaltyNoticeOf(state));
      co_return;
    }
    setEntered(QString());
    co_return;
  }
  const QString code = kiosk_pay::voucherClean(entered);
  if (code.size() < kiosk_pay::kShortestVoucher) co_return;
  const bool ok = co_await scope_(d.applyVoucher(code));
  if (ok) Q_EMIT closeWith(true, QString());
  // A refused voucher leaves `entered_` as it was, so `setEntered` sends nothing; this signal
  // makes QML read `voucherError` and `canApply` again.
  Q_EMIT changed();
}

// --- the texts ---

QString PayTexts::payLine(const QString& word) const { return kiosk_pay::payLine(word); }
QString PayTexts::rewardGreeting(const QString& name) const { return kiosk_pay::rewardGreeting(name); }
QString PayTexts::voucherNotice(double amount) const { return kiosk_pay::voucherNotice(amount); }
// Null or an object of another type gives an empty text, so a binding evaluated before the state
// is set shows nothing.
QString PayTexts::loyaltyNotice(QObject* state) const {
  auto* kiosk = qobject_cast<KioskState*>(state);
  return kiosk ? loyaltyNoticeOf(*kiosk) : QString();
}
QString PayTexts::partnerNotice(QObject* state) const {
  auto* kiosk = qobject_cast<KioskState*>(state);
  return kiosk ? partnerNoticeOf(*kiosk) : QString();
}
bool PayTexts::rewardReady(QObject* state) const {
  auto* kiosk = qobject_cast<KioskState*>(state);
  return kiosk && kiosk->discounts().rewardReady();
}
QString PayTexts::loyaltyName(QObject* state) const {
  auto* kiosk = qobject_cast<KioskState*>(state);
  return kiosk ? kiosk->discounts().loyaltyName() : QString();
}
void PayTexts::applyLoyaltyReward(QObject* state) const {
  if (auto* kiosk = qobject_cast<KioskState*>(state)) kiosk->discounts().applyLoyaltyReward();
}
// Qt's file functions name resources with a leading colon: "qrc:/pages/A.qml" has the path
// "/pages/A.qml" and is looked up as ":/pages/A.qml". Other schemes are refused before the file
// system is asked.
bool PayTexts::hasPage(const QUrl& address) const {
  return address.scheme() == QLatin1String("qrc") && QFile::exists(QLatin1Char(':') + address.path());
}
void PayTexts::cancelLoyaltyReward(QObject* state) const {
  if (auto* kiosk = qobject_cast<KioskState*>(state)) kiosk->discounts().cancelLoyaltyReward();
}

}  // namespace tavrin
