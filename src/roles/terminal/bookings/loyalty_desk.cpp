// The loyalty desk: keys, look-ups, stamps and rewards.
#include "roles/terminal/bookings/loyalty_desk.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/terminal/bookings/booking_links.h"
#include "roles/terminal/bookings/qml_booking_asks.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavrin::bookings {

namespace {

const QString kChannelName = QStringLiteral("loyalty");

class NoConnection : public std::runtime_error {
 public:
  NoConnection() : std::runtime_error("no answer from the loyalty service") {}
};

QString textOf(const std::function<QString()>& f) { return f ? f() : QString(); }

// Runs a key's or button's coroutine that nobody awaits; a failure that escapes it ends as a
// warning in the log.
void detached(QCoro::Task<> task) {
  runDetached(std::move(task), [](const QString& failure) {
    qWarning("The loyalty desk could not finish a step: %s", qPrintable(failure));
  });
}

QString cardDetail(const LoyaltyCard& card) { return QStringLiteral("%1 / %2").arg(card.currentStamps).arg(card.target); }

}  // namespace

LoyaltyDeskState::LoyaltyDeskState(QObject* parent) : QObject(parent) {}

LoyaltyDeskState::~LoyaltyDeskState() = default;

QObject* LoyaltyDeskState::linkObject() const { return link_.data(); }

void LoyaltyDeskState::setLink(QObject* link) {
  auto* l = qobject_cast<LoyaltyLink*>(link);
  if (l == link_) return;
  link_ = l;
  Q_EMIT changed();
}

void LoyaltyDeskState::setScreen(QQuickItem* screen) {
  if (screen == screen_) return;
  screen_ = screen;
  // The dialogs belong to one screen, so they are made anew with it; without a screen there are
  // none, and redeemNow() then stops before asking.
  screenAsks_ = screen ? std::make_unique<QmlBookingAsks>(screen) : nullptr;
  Q_EMIT changed();
}

BookingAsks* LoyaltyDeskState::asks() const { return attached_ ? attached_ : screenAsks_.get(); }

QString LoyaltyDeskState::view() const {
  if (card_) return QStringLiteral("card");
  if (partner_) return QStringLiteral("partner");
  return QStringLiteral("waiting");
}

QString LoyaltyDeskState::title() const {
  // A card wins over a partner pass, the same precedence as view(), so title and view agree.
  return partner_ && !card_ ? QStringLiteral("VIP Partner Pass") : QStringLiteral("Loyalty card");
}

QString LoyaltyDeskState::stampsLine() const {
  return card_ ? cardDetail(*card_) + QStringLiteral(" stamps") : QString();
}

// Caps only the drawing: a target of 30 gives 20 circles, while stampsLine() still says 30.
int LoyaltyDeskState::circles() const { return card_ ? std::min(card_->target, 20) : 0; }

QString LoyaltyDeskState::rewardLine() const {
  if (!card_ || card_->reward.isEmpty()) return {};
  return (card_->rewardReady ? QStringLiteral("Reward ready: ") : QStringLiteral("Reward: ")) + card_->reward;
}

QString LoyaltyDeskState::partnerLabel() const { return partner_ ? partner_->label() : QString(); }

QString LoyaltyDeskState::partnerOffer() const {
  if (!partner_) return {};
  const auto percent = partner_->percent();
  if (!percent || !std::isfinite(*percent)) return QStringLiteral("Checked at checkout");
  // The clamp keeps the value inside what llround can return; halves round away from zero, so 12.5
  // shows "13% OFF".
  return QString::number(std::llround(std::clamp(*percent, -1e9, 1e9))) + QStringLiteral("% OFF");
}

QString LoyaltyDeskState::partnerValid() const {
  if (!partner_) return {};
  const QString where = partner_->location();
  return where.isEmpty() ? QStringLiteral("Valid at all branches") : QStringLiteral("Valid at: ") + where;
}

// Dereferences link_, so callers check it first; stampNow() and redeemNow() do.
QString LoyaltyDeskState::newRef() const {
  const LoyaltyServices& s = link_->services();
  return loyaltyRef(textOf(s.deviceId), s.clock.nowMicros());
}

bool LoyaltyDeskState::key(int key, const QString& text) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter on an empty buffer counts as used but looks nothing up, so a stray Enter sends no
    // request.
    if (keys_.isEmpty()) return true;
    detached(lookUp(keys_.take()));
    Q_EMIT changed();
    return true;
  }
  // Keys without text, such as Shift, and control characters, such as Tab (9) or Escape (27), are
  // reported as unused and stay out of the code.
  if (text.isEmpty() || text.at(0).unicode() < 32) return false;
  keys_.type(text);
  Q_EMIT changed();
  return true;
}

// Has three outcomes: a member on a 200, a refusal on another status, or NoConnection when the
// send failed or a 200 held no member object. Callers wrap it in keepingFailure, so the throw
// reaches them as failed() and becomes a "No connection" message.
QCoro::Task<LoyaltyDeskState::Answer> LoyaltyDeskState::post(QString call, Json body) {
  const LoyaltyServices& s = link_->services();
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(textOf(s.writeBase) + QStringLiteral("/api/device/loyalty/") + call);
  request.headers = {{"content-type", "application/json"}, {"x-device-token", textOf(s.deviceToken).toUtf8()}};
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = s.timeoutMs;
  HttpClient& http = s.http;
  const Kept<HttpResponse> sent = co_await keepingFailure(http.send(std::move(request)));
  if (sent.failed()) throw NoConnection();
  const HttpResponse& answer = *sent.value;
  std::optional<Json> parsed =
      jr::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), jr::kPeerLimits);
  // A body that is not a JSON object is treated as an empty one, so a 502 with an HTML page still
  // becomes a refusal with the fallback message.
  const Json object = parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
  Answer out;
  if (answer.status != 200) {
    out.refused = loyaltyRefusal(answer.status, object);
    co_return out;
  }
  auto member = object.find("member");
  if (member == object.end() || !member->is_object()) throw NoConnection();
  out.member = *member;
  auto duplicate = object.find("duplicate");
  // Only a JSON true counts; a missing flag, 1 or "true" reads as false.
  out.duplicate = duplicate != object.end() && duplicate->is_boolean() && duplicate->get<bool>();
  co_return out;
}

QCoro::Task<> LoyaltyDeskState::lookUp(QString text) {
  if (!link_) co_return;
  const LoyaltyServices& s = link_->services();
  QString host = textOf(s.partnerHost);
  if (host.isEmpty()) host = PartnerScan::kDefaultLinkHost;
  // The partner test comes first and is answered on the till without a request. The old card and
  // its scan are dropped here, since view() would otherwise go on showing the card and stampNow()
  // could still stamp it.
  if (auto partner = partnerScanOf(text, host)) {
    keys_.clear();
    error_.reset();
    card_.reset();
    scan_.reset();
    partner_ = std::move(partner);
    success_ = QStringLiteral("VIP Partner Pass detected!");
    Q_EMIT changed();
    Q_EMIT focusWanted();
    co_return;
  }
  const std::optional<QString> code = loyaltyScanOf(text);
  keys_.clear();
  partner_.reset();
  success_.reset();
  if (!code) {
    error_ = QStringLiteral("That is not a loyalty card.");
    Q_EMIT changed();
    Q_EMIT focusWanted();
    co_return;
  }
  error_.reset();
  // Set before the wait and cleared on each outcome after it; meanwhile stampNow() and redeemNow()
  // return at once.
  busy_ = true;
  Q_EMIT changed();
  const QString staff = textOf(s.staffName);
  const Json body = loyaltyBody(*code, std::nullopt, staff);
  const Kept<Answer> answer = co_await scope_(keepingFailure(post(QStringLiteral("card"), body)));
  if (answer.failed()) {
    error_ = QStringLiteral("No connection. Try again.");
  } else if (answer.value->refused) {
    error_ = answer.value->refused->message;
  } else {
    // The scan is stored only together with the card it fetched, as later stamps and redemptions
    // send this text. Both references are dropped because they named steps begun before this
    // look-up; the next press makes a new one.
    scan_ = code;
    card_ = LoyaltyCard::fromJson(*answer.value->member);
    stampRef_.reset();
    redeemRef_.reset();
  }
  busy_ = false;
  Q_EMIT changed();
  Q_EMIT focusWanted();
}

void LoyaltyDeskState::stamp() { detached(stampNow()); }

QCoro::Task<> LoyaltyDeskState::stampNow() {
  if (!link_ || !scan_ || busy_) co_return;
  // A reference left from an unfinished attempt is used again, which lets the service tell a retry
  // from a second stamp; an answer marked duplicate then reads "Already stamped" instead of "Stamp
  // added".
  if (!stampRef_) stampRef_ = newRef();
  busy_ = true;
  error_.reset();
  success_.reset();
  Q_EMIT changed();
  DevLog& log = link_->services().log;
  // The log is not owned here and may be destroyed during the wait, so it is reached through a
  // guarded pointer afterwards.
  QPointer<DevLog> logAlive(&log);
  const Json body = loyaltyBody(*scan_, stampRef_, textOf(link_->services().staffName));
  const Kept<Answer> answer = co_await scope_(keepingFailure(post(QStringLiteral("stamp"), body)));
  if (answer.failed()) {
    error_ = QStringLiteral("No connection. Press again to retry.");
  } else if (answer.value->refused) {
    error_ = answer.value->refused->message;
  } else {
    card_ = LoyaltyCard::fromJson(*answer.value->member);
    stampRef_.reset();
    if (logAlive) logAlive->add(kChannelName, QStringLiteral("a stamp was added"), cardDetail(*card_));
    success_ = stampedWords(*card_, answer.value->duplicate);
  }
  busy_ = false;
  Q_EMIT changed();
  Q_EMIT focusWanted();
}

void LoyaltyDeskState::redeem() { detached(redeemNow()); }

QCoro::Task<> LoyaltyDeskState::redeemNow() {
  if (!link_ || !scan_ || !card_ || busy_) co_return;
  BookingAsks* ask = asks();
  if (!ask) co_return;
  const bool give = co_await scope_(ask->giveReward(rewardQuestion(*card_)));
  // Everything is checked again because the desk can change while the question is open: clear()
  // may have removed the card, or another call may have started. Without this, the lines below
  // could dereference an empty card_ or scan_.
  if (!give || !link_ || !scan_ || !card_ || busy_) co_return;
  if (!redeemRef_) redeemRef_ = newRef();
  busy_ = true;
  error_.reset();
  success_.reset();
  Q_EMIT changed();
  // Kept before the call because the answer replaces card_, and its reward may no longer be the
  // one being handed over.
  const QString rewardBefore = card_->reward;
  DevLog& log = link_->services().log;
  QPointer<DevLog> logAlive(&log);
  const Json body = loyaltyBody(*scan_, redeemRef_, textOf(link_->services().staffName));
  const Kept<Answer> answer = co_await scope_(keepingFailure(post(QStringLiteral("redeem"), body)));
  if (answer.failed()) {
    error_ = QStringLiteral("No connection. Press again to retry.");
  } else if (answer.value->refused) {
    error_ = answer.value->refused->message;
    // A refusal may carry the member's current card; showing it replaces the stamps and reward
    // that led to the refused attempt. Without one the old card stays.
    if (answer.value->refused->card) card_ = answer.value->refused->card;
  } else {
    card_ = LoyaltyCard::fromJson(*answer.value->member);
    redeemRef_.reset();
    if (logAlive) logAlive->add(kChannelName, QStringLiteral("a reward was given"), cardDetail(*card_) + QStringLiteral(" left"));
    success_ = rewardGivenWords(rewardBefore);
  }
  busy_ = false;
  Q_EMIT changed();
  Q_EMIT focusWanted();
}

// Drops the references along with the card, so a retry reference from one customer can't go out
// with the next customer's stamp.
void LoyaltyDeskState::clear() {
  scan_.reset();
  card_.reset();
  partner_.reset();
  error_.reset();
  success_.reset();
  stampRef_.reset();
  redeemRef_.reset();
  keys_.clear();
  Q_EMIT changed();
  Q_EMIT focusWanted();
}

}  // namespace tavrin::bookings
