/*
 * Takes a new shop through five pages: details (0), codes (1), cards (2), menu (3) and the end
 * (4). Request steps check their input, copy what they need and start a static coroutine, which
 * touches `self` only after the wait on its scope_ and then lets answered() sort success from
 * failure. The registration kept from page 0 is what verifying and resending work on, and a
 * successful verification signs the till in before page 2 shows. One timer counts down both resend
 * waits.
 */
#include "solin/screens/register_flow.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/screens/solin_request.h"
#include "solin/solin_session.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace tavrin {

// --- the checks of the first page ------------------------------------------------------------------------------

std::optional<QString> solinUkMobile(const QString& text) {
  // Reduces the number to ten digits beginning with 7. "07700 900000" loses its 0 and "+44 (0)7700
  // 900000" loses 44 and then 0; both come out as "+447700900000".
  static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
  static const QRegularExpression mobile(QStringLiteral("^7\\d{9}$"));
  QString digits = text;
  digits.remove(notDigit);
  // The length test takes 44 as the country code only when at least twelve digits are there, as in
  // 447700900000.
  if (digits.startsWith(QLatin1String("44")) && digits.size() > 11) digits = digits.mid(2);
  if (digits.startsWith(QLatin1Char('0'))) digits = digits.mid(1);
  if (!mobile.match(digits).hasMatch()) return std::nullopt;
  return QStringLiteral("+44") + digits;
}

std::optional<QString> solinPostcode(const QString& text) {
  // Blanks may stand anywhere in what is typed: "l1 4dq" becomes "L14DQ", passes the pattern and
  // is returned as "L1 4DQ".
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  static const QRegularExpression postcode(QStringLiteral("^[A-Z]{1,2}[0-9][A-Z0-9]?[0-9][A-Z]{2}$"));
  QString t = text.toUpper();
  t.remove(blanks);
  if (!postcode.match(t).hasMatch()) return std::nullopt;
  // The pattern ends in a digit and two letters, so the last three characters are the second half
  // however long the first is.
  return t.left(t.size() - 3) + QLatin1Char(' ') + t.right(3);
}

bool solinEmailLooksRight(const QString& text) {
  // Only the shape is checked: one @ with text before it, and a dot after it with text on both
  // sides. Blanks around the address are forgiven here, so the caller has to trim before sending.
  static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  return email.match(text.trimmed()).hasMatch();
}

bool solinSixDigits(const QString& code) {
  static const QRegularExpression six(QStringLiteral("^[0-9]{6}$"));
  return six.match(code).hasMatch();
}

// Sorts a finished request. A refusal by the account service is shown on the page and gives false;
// a value gives true and leaves busy_ set, for go() to clear; any other failure clears busy_
// first, so the page is usable again, and is then thrown on to whoever runs the task.
template <typename T>
bool SolinRegisterState::answered(const Kept<T>& r) {
  if (const std::optional<SolinApiException> refused = r.template failureAs<SolinApiException>()) {
    fail(*refused);
    return false;
  }
  if (r.value) return true;
  busy_ = false;
  Q_EMIT changed();
  r.rethrow();
  return false;
}

// --- the flow --------------------------------------------------------------------------------------------------

SolinRegisterState::SolinRegisterState(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &SolinRegisterState::tick);
}

SolinRegisterState::~SolinRegisterState() = default;

void SolinRegisterState::componentComplete() {
  // A link that was set beforehand is kept; otherwise the engine's is taken, which is known only
  // once QML has built the object.
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

QString SolinRegisterState::clock(int seconds) {
  // A negative time counts as zero. 65 seconds give "1:05" and 600 give "10:00".
  seconds = std::max(0, seconds);
  return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Ends a successful step as well as changing the page: error and busy are cleared together with
// the move, under one signal.
void SolinRegisterState::go(int page) {
  page_ = page;
  error_.clear();
  busy_ = false;
  Q_EMIT changed();
}

// The page and what was typed stay, so the owner can correct it and try again.
void SolinRegisterState::fail(const SolinApiException& e) {
  error_ = e.message();
  busy_ = false;
  Q_EMIT changed();
}

void SolinRegisterState::setEmailCode(const QString& code) {
  // Setting the same code again must not wipe an error that is still on show.
  if (code == emailCode_) return;
  emailCode_ = code;
  error_.clear();
  Q_EMIT changed();
}

void SolinRegisterState::setSmsCode(const QString& code) {
  if (code == smsCode_) return;
  smsCode_ = code;
  error_.clear();
  Q_EMIT changed();
}

void SolinRegisterState::chooseKind(const QString& kind) {
  kind_ = kind;
  // Only this field's mark goes; the others stay until the next check of the whole page.
  fieldErrors_.remove(QStringLiteral("kind"));
  Q_EMIT changed();
}

void SolinRegisterState::setTerms(bool ticked) {
  terms_ = ticked;
  Q_EMIT changed();
}

// Gathers all the problems at once, keyed by field, so the page can mark them together. An empty
// map means the page may be sent. The password is measured as typed, blanks included.
QVariantMap SolinRegisterState::validateShop() const {
  QVariantMap errors;
  if (businessName_.trimmed().isEmpty()) errors[QStringLiteral("name")] = QStringLiteral("Enter the name of your business.");
  if (kind_.isEmpty()) errors[QStringLiteral("kind")] = QStringLiteral("Choose the kind of shop.");
  if (!solinPostcode(postcode_)) errors[QStringLiteral("postcode")] = QStringLiteral("Enter a UK postcode, e.g. L1 4DQ.");
  if (!solinEmailLooksRight(email_))
    errors[QStringLiteral("email")] = QStringLiteral("Enter an e-mail address, e.g. ") + kExampleEmail + QLatin1Char('.');
  if (!solinUkMobile(phone_))
    errors[QStringLiteral("phone")] = QStringLiteral("Enter a UK mobile number, e.g. 07700 900000.");
  if (password_.size() < 8) errors[QStringLiteral("password")] = QStringLiteral("The password needs at least 8 characters.");
  if (!terms_) errors[QStringLiteral("terms")] = QStringLiteral("Tick the box to agree to the Terms.");
  return errors;
}

void SolinRegisterState::sendCodes() {
  // Comes before the check, so the marks on the page do not change under a running request.
  if (busy_) return;
  fieldErrors_ = validateShop();
  const QString problem = fieldErrors_.isEmpty() ? QString() : QStringLiteral("Check the fields marked in red.");
  if (!solinRequestMayGo(busy_, error_, link_, problem, [this] { Q_EMIT changed(); })) {
    if (!problem.isEmpty()) {
      Q_EMIT fieldsRefused();
    } else {
      // No shop to ask: the page still shows that its fields are right now.
      error_.clear();
      Q_EMIT changed();
    }
    return;
  }
  const SolinApi api = link_->api();
  const QString name = businessName_.trimmed();
  // The check above made the same two conversions on the same texts, so the optionals dereferenced
  // here hold values.
  const QString postcode = *solinPostcode(postcode_);
  const QString email = email_.trimmed();
  const QString phone = *solinUkMobile(phone_);
  const QString deviceId = link_->services().session->deviceId();
  solinRunRequest(link_, runSendCodes(this, api, name, kind_, postcode, email, phone, password_, deviceId),
                  QStringLiteral("sending the registration codes"));
}

QCoro::Task<> SolinRegisterState::runSendCodes(SolinRegisterState* self, SolinApi api, QString name,
                                               QString kind, QString postcode, QString email, QString phone,
                                               QString password, QString deviceId) {
  // keepingFailure turns an exception into part of the result, so a refusal can be told apart
  // after the wait instead of being caught around it.
  auto starting = keepingFailure(api.registerStart(name, deviceId, email, kind, password, phone, postcode));
  const Kept<SolinRegistration> r = co_await self->scope_(std::move(starting));
  if (!self->answered(r)) co_return;
  self->registration_ = *r.value;
  // Codes typed for an earlier registration do not belong to this one.
  self->emailCode_.clear();
  self->smsCode_.clear();
  // Without a text message there is nothing to wait for on the phone, so that countdown starts at
  // 0.
  self->startWait(kWaitSeconds, r.value->smsRequired ? kWaitSeconds : 0);
  self->go(1);
}

void SolinRegisterState::verify() {
  if (!registration_) return;
  // The e-mail code is looked at first, and the text code only when this registration asks for
  // one.
  const QString problem =
      !solinSixDigits(emailCode_) ? QStringLiteral("Enter the 6-digit code from the e-mail.")
      : registration_->smsRequired && !solinSixDigits(smsCode_)
          ? QStringLiteral("Enter the 6-digit code from the text message.")
          : QString();
  if (!solinRequestMayGo(busy_, error_, link_, problem, [this] { Q_EMIT changed(); })) return;
  const std::optional<QString> sms = registration_->smsRequired ? std::optional<QString>(smsCode_) : std::nullopt;
  solinRunRequest(link_, runVerify(this, link_, link_->api(), registration_->registrationId, emailCode_, sms),
                  QStringLiteral("checking the registration codes"));
}

namespace {

// The steps below finish without the flow that started them: once the account service said yes, the till's session
// takes the account whatever becomes of the flow. They hold what they need themselves.

QCoro::Task<Kept<SolinAuth>> verifyAndSignIn(QPointer<SolinLink> link, SolinApi api, QString registrationId,
                                             QString emailCode, std::optional<QString> smsCode) {
  auto checking = keepingFailure(api.registerVerify(registrationId, emailCode, smsCode));
  Kept<SolinAuth> r = co_await std::move(checking);
  // The link may have gone during the request. The result is returned either way, but the sign-in
  // needs a link that is ready.
  if (r.value && link && link->ready()) {
    auto signingIn = link->services().session->signIn(r.value->token, r.value->account, r.value->dojoIds);
    co_await std::move(signingIn);
  }
  co_return r;
}

QCoro::Task<Kept<SolinAccount>> storeCardChoice(QPointer<SolinLink> link, SolinApi api, QString token,
                                                QString choice, std::optional<QString> mid) {
  auto saving = keepingFailure(api.updateCards(token, choice, mid));
  Kept<SolinAccount> r = co_await std::move(saving);
  if (r.value && link && link->ready()) link->services().session->updateAccount(*r.value);
  co_return r;
}

}  // namespace

QCoro::Task<> SolinRegisterState::runVerify(SolinRegisterState* self, QPointer<SolinLink> link, SolinApi api,
                                            QString registrationId, QString emailCode,
                                            std::optional<QString> smsCode) {
  // Noted now because smsCode is moved away in the next statement.
  const bool withSms = smsCode.has_value();
  auto verifying = verifyAndSignIn(std::move(link), std::move(api), std::move(registrationId), std::move(emailCode),
                                   std::move(smsCode));
  const Kept<SolinAuth> r = co_await self->scope_(std::move(verifying));
  if (!self->answered(r)) co_return;
  // The codes are used up, so the countdowns for sending them again have no more purpose.
  self->timer_.stop();
  self->phoneChecked_ = withSms;
  self->go(2);
}

void SolinRegisterState::resend(const QString& channel) {
  if (!registration_ || !solinRequestMayGo(busy_, error_, link_, {}, [this] { Q_EMIT changed(); })) return;
  solinRunRequest(link_, runResend(this, link_->api(), registration_->registrationId, channel),
                  QStringLiteral("sending a code again"));
}

QCoro::Task<> SolinRegisterState::runResend(SolinRegisterState* self, SolinApi api, QString registrationId,
                                            QString channel) {
  auto resending = keepingFailure(api.registerResend(registrationId, channel));
  const Kept<int> r = co_await self->scope_(std::move(resending));
  const std::optional<SolinApiException> refused = r.failureAs<SolinApiException>();
  const bool email = channel == QLatin1String("email");
  // Sets the wait of the channel that was asked for and leaves the other running: 30 seconds for
  // "email" change emailWait_ and not smsWait_.
  auto waitFor = [&](int seconds) {
    self->startWait(email ? std::optional<int>(seconds) : std::nullopt,
                    email ? std::nullopt : std::optional<int>(seconds));
  };
  if (refused) {
    self->fail(*refused);
    // A refusal may say how long to wait. The error is put up first and stays, since startWait
    // does not clear it.
    if (refused->retryAfterSec().value_or(0) > 0) waitFor(*refused->retryAfterSec());
    co_return;
  }
  self->busy_ = false;
  Q_EMIT self->changed();
  // Busy is already cleared here, so an unexpected failure does not lock the page when it is
  // thrown on.
  if (!r.value) r.rethrow();
  // An answer of 0 names no wait, so the usual one is used.
  waitFor(*r.value > 0 ? *r.value : kWaitSeconds);
  Q_EMIT self->notice(email ? QStringLiteral("A new code is on its way to your e-mail.")
                            : QStringLiteral("A new code is on its way to your phone."));
}

// An absent value leaves that channel's countdown as it is; 0 ends it. Restarting the timer gives
// the new wait a full first tick, and the other channel's current tick begins again with it.
void SolinRegisterState::startWait(std::optional<int> email, std::optional<int> sms) {
  if (email) emailWait_ = std::max(0, *email);
  if (sms) smsWait_ = std::max(0, *sms);
  timer_.stop();
  timer_.start(tickMs_);
  Q_EMIT changed();
}

void SolinRegisterState::tick() {
  // Found one tick after the last count: a wait of 2 shows 1, then 0, and the third tick stops the
  // timer.
  if (emailWait_ == 0 && smsWait_ == 0) {
    timer_.stop();
    return;
  }
  if (emailWait_ > 0) --emailWait_;
  if (smsWait_ > 0) --smsWait_;
  Q_EMIT changed();
}

void SolinRegisterState::chooseCards(const QString& choice) {
  cardChoice_ = choice;
  Q_EMIT changed();
}

void SolinRegisterState::saveCards() {
  // Cards are saved to the signed-in account: nothing goes without its token.
  const std::optional<QString> token =
      link_ && link_->ready() ? link_->services().session->token() : std::optional<QString>();
  if (!token || token->isEmpty()) return;
  if (!solinRequestMayGo(busy_, error_, link_, {}, [this] { Q_EMIT changed(); })) return;
  const QString mid = dojoMid_.trimmed();
  // A MID goes only with the Dojo choice and only when something was typed, so one left in the
  // field after changing to another choice is not sent.
  const std::optional<QString> dojoMid =
      cardChoice_ == QLatin1String("dojo") && !mid.isEmpty() ? std::optional<QString>(mid) : std::nullopt;
  solinRunRequest(link_, runSaveCards(this, link_, link_->api(), *token, cardChoice_, dojoMid),
                  QStringLiteral("saving how the shop takes cards"));
}

QCoro::Task<> SolinRegisterState::runSaveCards(SolinRegisterState* self, QPointer<SolinLink> link, SolinApi api,
                                               QString token, QString choice, std::optional<QString> mid) {
  auto saving = storeCardChoice(std::move(link), std::move(api), std::move(token), std::move(choice), std::move(mid));
  const Kept<SolinAccount> r = co_await self->scope_(std::move(saving));
  if (!self->answered(r)) co_return;
  // The owner may have skipped this page, come back and saved after all; the summary must then not
  // call it skipped.
  self->cardsSkipped_ = false;
  self->go(3);
}

void SolinRegisterState::skipCards() {
  if (busy_) return;
  // Nothing is sent; the flag tells the closing summary that the choice is still open.
  cardsSkipped_ = true;
  go(3);
}

void SolinRegisterState::chooseMenu(const QString& choice) {
  menuChoice_ = choice;
  Q_EMIT changed();
}

void SolinRegisterState::saveMenu() {
  if (busy_) return;
  // Without a ready link the flow still moves on, and finish() falls back on menuChoice_.
  if (link_ && link_->ready()) link_->services().session->setMenuChoice(menuChoice_);
  go(4);
}

void SolinRegisterState::finish() {
  std::optional<SolinAccount> account;
  QString menu = menuChoice_;
  // The session's account and menu choice win when there is a session; without one the summary is
  // made from no account and the choice held here.
  if (link_ && link_->ready()) {
    account = link_->services().session->account();
    menu = link_->services().session->menuChoice();
  }
  Q_EMIT readyRequested(SolinSetupSummary::registered(account, cardsSkipped_, menu, phoneChecked_).forScreen());
}

// Page 2 follows the verified registration: the account exists and its codes are spent, so there
// is no way back to page 1. Page 3 can still return to page 2.
bool SolinRegisterState::canGoBack() const { return !busy_ && page_ != 2; }

void SolinRegisterState::back() {
  if (busy_) return;
  switch (page_) {
    case 0: Q_EMIT closeRequested(); break;
    case 1:
      // Stops the countdowns only. registration_ is kept until the codes are sent again, which
      // replaces it and starts new waits.
      timer_.stop();
      go(0);
      break;
    case 2: break;
    default: go(page_ - 1);
  }
}

void SolinRegisterState::backGesture() {
  if (page_ == 0 && !busy_) {
    Q_EMIT closeRequested();
    return;
  }
  back();
}

}  // namespace tavrin
