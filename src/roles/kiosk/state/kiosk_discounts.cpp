/*
 * Holds the discounts and the customer of the order being built, and turns them into money off
 * through the rules functions, reckoned against the basket as it stands. An apply call refuses bad
 * input, sends its check, and fills the fields once the answer has been read, then tells the
 * screens. Fields can change during a wait, so voucher and pass checks carry a number that tells a
 * late answer from a current one. At placement `taking` copies what applies, and `usedUp` expects
 * that same copy once the order is taken. Loyalty stamps that fail to send go to a stored list,
 * which later flushes work through.
 */
#include "roles/kiosk/state/kiosk_discounts.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "roles/kiosk/rules/discounts.h"
#include "roles/kiosk/rules/loyalty.h"
#include "roles/kiosk/state/kiosk_basket.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"

#include <QRegularExpression>
#include <QCoro/QCoroSignal>

namespace tavrin::kiosk {

namespace {

const QString kOrder = QStringLiteral("order");
const QString kCouldNotCheck = QStringLiteral("Could not check that just now. Please try again.");
// Shown in two cases: a pass scanned while the sale is at the machine, and a sale that got there
// while the pass was still being checked.
const QString kAtMachine =
    QStringLiteral("Your order is already at the card machine. Go back from the payment screen to add your pass.");


// {"<key>": value}, made outside the coroutines (the compiler trips over literal keys in their bodies).
Json one(const std::string& key, Json value) {
  Json j = Json::object();
  j[key] = std::move(value);
  return j;
}

// Both the body of an earn request and the form kept in the pending list, so a kept stamp is sent
// again exactly as it was first made.
Json stampOf(const QString& scan, const QString& orderRef, double amount) {
  Json j = Json::object();
  j["scan"] = jr::ss(scan);
  j["orderRef"] = jr::ss(orderRef);
  j["amount"] = tabs::roundToPence(amount);
  return j;
}

Json redeemOf(const QString& scan, const QString& orderId, double value) {
  Json j = Json::object();
  j["scan"] = jr::ss(scan);
  j["ref"] = jr::ss(orderId);
  j["value"] = tabs::roundToPence(value);
  return j;
}

}  // namespace

// The write base goes in as a callback, so it is looked up when asked for and not fixed at
// construction. The lambda holds the context by reference, so the context has to outlive this
// part.
KioskDiscounts::KioskDiscounts(KioskContext& context, KioskBasket& basket)
    : KioskPart(context),
      basket_(basket),
      passes_(context.s.http, [&context] { return context.writeBase(); }, context.s.prefs),
      ledger_(context.s.prefs, context.s.clock) {}

// --- voucher ---------------------------------------------------------------------------------------------------

QCoro::Task<bool> KioskDiscounts::applyVoucher(QString code) {
  const QString normal = normaliseVoucherCode(code);
  if (!voucherCodeChecks(normal) || !c_.hasToken()) {
    voucherError_ = QStringLiteral("Check the code and try again.");
    notify();
    co_return false;
  }
  // The number of this check. If check 1 is waiting when check 2 starts, answer 1 finds 1 against
  // 2 and leaves without touching the busy flag or the error, which by then belong to check 2.
  const int ask = ++voucherAsk_;
  voucherBusy_ = true;
  voucherError_.reset();
  notify();
  std::optional<Json> answer;
  int status = 0;
  try {
    const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
        "POST", c_.apiBase() + QStringLiteral("/api/device/voucher/check"), one("code", jr::ss(normal)),
        c_.options.voucherTimeoutMs)));
    status = r.status;
    answer = answerObject(r.body);
  } catch (const std::exception&) {
  }
  if (ask != voucherAsk_) co_return false;  // a newer check answers for the screen
  voucherBusy_ = false;
  // A failed send and a body that is not a JSON object both end here, as each leaves `answer`
  // empty.
  if (!answer) {
    voucherError_ = kCouldNotCheck;
    notify();
    co_return false;
  }
  if (status == 200 && jr::trueOnly(*answer, {"ok"})) {
    const std::optional<QString> before = voucherCode_;
    // The code as the cloud spells it wins over the typed one, since it is the one later released
    // or placed with the order.
    const QString accepted = jr::text(*answer, {"code"}).value_or(normal).left(40);
    std::optional<double> amount;
    try {
      // A missing amount counts as 0 and the voucher is still accepted; one of the wrong type
      // makes the whole answer unreadable.
      amount = jr::number(*answer, {"amount"}).value_or(0);
    } catch (const std::exception&) {
      amount.reset();  // an amount that is not a number: the answer cannot be read
    }
    // Tested before any voucher field is written, so an absurd amount leaves the earlier voucher
    // in place. 0 and 1000000 pass; -5, infinity and NaN do not.
    if (!amount || !std::isfinite(*amount) || *amount < 0 || *amount > 1e6) {
      voucherError_ = kCouldNotCheck;
      notify();
      co_return false;
    }
    // A voucher over another lets the first go, so that it is not held for nothing.
    if (before && *before != accepted) releaseVoucher();
    // Has to follow the release above, which clears these same fields. Applying the same code
    // twice skips that release, as it would free the very voucher just accepted.
    voucherCode_ = accepted;
    voucherAmount_ = *amount;
    voucherError_.reset();
    c_.s.log.add(kOrder, QStringLiteral("voucher accepted"),
                 maskedCode(accepted) + QStringLiteral(" worth ") + format::money(*amount, c_.currency));
    notify();
    co_return true;
  }
  voucherError_ = answerMessage(answer).value_or(QStringLiteral("That voucher cannot be used."));
  notify();
  co_return false;
}

void KioskDiscounts::releaseVoucher() {
  // Copied before the reset, as the request below still needs it. The screen drops the voucher at
  // once and does not wait for the cloud.
  const std::optional<QString> code = voucherCode_;
  voucherCode_.reset();
  voucherAmount_ = 0;
  voucherError_.reset();
  notify();
  if (!code || !c_.hasToken()) return;
  HttpRequest r = c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/voucher/release"),
                             Json{{"code", jr::ss(*code)}}, c_.options.voucherReleaseTimeoutMs);
  // Takes what it needs as parameters and captures nothing: a coroutine lambda's captures live in
  // the lambda object, which may be gone when the coroutine resumes. A failed release is swallowed
  // and not tried again.
  auto send = [](HttpClient& http, HttpRequest request) -> QCoro::Task<> {
    try {
      co_await http.send(std::move(request));
    } catch (const std::exception&) {
    }
  };
  c_.spawn(send(c_.s.http, std::move(r)), "voucher release");
}

double KioskDiscounts::voucherOff() const { return kiosk::voucherOff(voucherAmount_, basket_.cartTotal()); }

// --- partner pass ----------------------------------------------------------------------------------------------

QCoro::Task<bool> KioskDiscounts::applyPartnerPass(PartnerScan scan) {
  // An unset callback counts as no sale at the machine.
  if (saleAtMachine && saleAtMachine()) {
    partnerError_ = kAtMachine;
    notify();
    co_return false;
  }
  if (!scan.code || scan.code->isEmpty()) {
    partnerError_ = QStringLiteral("This pass does not name its holder. Take your own pass from the partner page.");
    notify();
    co_return false;
  }
  // A second scan of the same text joins the check in flight and shares its result, with no second
  // request. `checkEnded` serves every check, so the loop passes over the end of any other text.
  if (checkCode_ && *checkCode_ == scan.raw) {
    for (;;) {
      const auto ended = co_await c_.scope(qCoro(this, &KioskDiscounts::checkEnded));
      if (std::get<0>(ended) == scan.raw) co_return std::get<1>(ended);
    }
  }
  checkCode_ = scan.raw;
  const QString text = scan.raw;
  bool result = false;
  try {
    result = co_await verifyPass(text);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // A scan that joined this check is waiting for the signal, so a failure must send it too, or
    // that wait would not end.
    Q_EMIT checkEnded(text, false);
    throw;
  }
  Q_EMIT checkEnded(text, result);
  co_return result;
}

// Called only by a check whose number is still current. It runs before `checkEnded` goes out, so a
// joined scan resumes with the busy flag already down and the same text free to be checked anew.
void KioskDiscounts::finishCheck() {
  partnerBusy_ = false;
  checkCode_.reset();
  notify();
}

QCoro::Task<bool> KioskDiscounts::verifyPass(QString scanText) {
  // Takes a new number, which voids any earlier check. If this one takes 5 and a release moves the
  // count to 6, the answer finds 5 against 6 and leaves `pass_` as it is.
  const int mine = ++generation_;
  partnerBusy_ = true;
  partnerError_.reset();
  notify();
  PartnerVerification v;
  try {
    v = co_await c_.scope(passes_.verify(c_.deviceToken, scanText));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    if (mine == generation_) finishCheck();
    throw;
  }
  // Leaves without `finishCheck`, because the busy flag and `checkCode_` may already describe a
  // newer check.
  if (mine != generation_) co_return false;
  if (!v.member) {
    partnerError_ = v.error.value_or(QStringLiteral("That pass cannot be used here."));
    c_.s.log.add(kOrder, QStringLiteral("VIP partner pass refused"), *partnerError_);
    finishCheck();
    co_return false;
  }
  if (!partnerGivesSomething(*v.member)) {
    partnerError_ = QStringLiteral("This pass has no discount on it here.");
    finishCheck();
    co_return false;
  }
  if (givesAllowance(*v.member)) {
    // The ledger is a second wait, so the number is compared again after it. Passes without an
    // allowance skip this step.
    const bool spent = co_await c_.scope(ledger_.spentHereToday(v.member->code));
    if (mine != generation_) co_return false;
    if (spent) {
      partnerError_ = QStringLiteral("Today's allowance on this pass has already been used. It is back tomorrow.");
      finishCheck();
      co_return false;
    }
  }
  // Asked again because the sale may have reached the machine during the waits above, and a pass
  // added now would change a total already being charged.
  if (saleAtMachine && saleAtMachine()) {
    partnerError_ = kAtMachine;
    finishCheck();
    co_return false;
  }
  pass_ = v.member;
  partnerError_.reset();
  // An accepted pass takes off an attached loyalty card, and its applied reward with it.
  if (cardAttached()) forgetLoyalty();
  c_.s.log.add(kOrder, QStringLiteral("VIP partner pass accepted"),
               partnerLabel() + QStringLiteral(" #") + maskedCode(pass_->code));
  finishCheck();
  co_return true;
}

void KioskDiscounts::releasePartnerPass() {
  // Without the new number, a check still in flight could put the pass back after its release.
  // That check will no longer lower the busy flag, so it is lowered here.
  ++generation_;
  checkCode_.reset();
  pass_.reset();
  partnerError_.reset();
  partnerBusy_ = false;
  notify();
}

double KioskDiscounts::partnerDiscountOff() const { return kiosk::partnerDiscountOff(pass_, basket_.cartTotal()); }
QString KioskDiscounts::partnerOffer() const { return kiosk::partnerOffer(pass_); }
QString KioskDiscounts::partnerLabel() const { return kiosk::partnerLabel(pass_); }
// Worked out from the pass held at the moment of the call, so it has to be read before `usedUp`
// clears the pass.
Json KioskDiscounts::partnerOrderFields() const { return kiosk::partnerOrderFields(pass_, basket_.cartTotal()); }

// --- loyalty ---------------------------------------------------------------------------------------------------

QCoro::Task<bool> KioskDiscounts::applyLoyaltyCard(QString raw) {
  const std::optional<QString> scan = loyaltyScanOf(raw);
  if (!scan || !c_.hasToken()) {
    loyaltyError_ = QStringLiteral("That is not a loyalty card.");
    notify();
    co_return false;
  }
  loyaltyError_.reset();
  notify();
  std::optional<Json> answer;
  int status = 0;
  try {
    const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
        "POST", c_.writeBase() + QStringLiteral("/api/device/loyalty/card"), one("scan", jr::ss(*scan)),
        c_.options.loyaltyTimeoutMs)));
    status = r.status;
    answer = answerObject(r.body);
  } catch (const std::exception&) {
  }
  if (!answer) {
    loyaltyError_ = QStringLiteral("Could not check that card just now. Please try again.");
    notify();
    co_return false;
  }
  const Json* member = jr::field(*answer, "member");
  if (status == 200 && member && member->is_object()) {
    // Read into locals first: an unreadable count then leaves the card attached before untouched.
    // Missing counts fall back to 0 stamps and the default target.
    std::int64_t stamps = 0;
    std::int64_t target = kDefaultStampTarget;
    try {
      stamps = jr::integer(*member, {"currentStamps"}).value_or(0);
      target = jr::integer(*member, {"target"}).value_or(kDefaultStampTarget);
    } catch (const std::exception&) {
      // A count that is not a number: the answer cannot be read.
      loyaltyError_ = QStringLiteral("Could not check that card just now. Please try again.");
      notify();
      co_return false;
    }
    loyaltyScan_ = *scan;
    loyaltyName_ = jr::textOr(*member, {"name"}).left(200);
    // Clamped while still 64 bits wide, so narrowing to int cannot overflow: 5000000000 becomes
    // 1000000 and -3 becomes 0.
    loyaltyStamps_ = int(std::clamp<std::int64_t>(stamps, 0, 1000000));
    stampTarget_ = stampTargetOf(target);
    loyaltyReward_ = jr::textOr(*member, {"reward"}).left(200);
    rewardReady_ = jr::trueOnly(*member, {"rewardReady"});
    // A ready reward is switched on by the scan itself; `cancelLoyaltyReward` switches it off
    // again.
    if (rewardReady_) rewardApplied_ = true;
    stampsAfterEarn_.reset();
    // Fills the name only when there is none, so a customer already named by the app keeps that
    // name.
    if (firstName_.isEmpty()) firstName_ = memberFirstName(loyaltyName_);
    c_.s.log.add(kOrder, QStringLiteral("loyalty card scanned"),
                 QStringLiteral("%1 / %2").arg(loyaltyStamps_).arg(stampTarget_));
    notify();
    co_return true;
  }
  loyaltyError_ = answerMessage(answer).value_or(QStringLiteral("That card cannot be used here."));
  notify();
  co_return false;
}

void KioskDiscounts::forgetLoyalty() {
  // With neither a card nor an error there is nothing to clear, and the screens are not told of a
  // change.
  if (loyaltyScan_.isEmpty() && !loyaltyError_) return;
  loyaltyScan_.clear();
  loyaltyName_.clear();
  loyaltyReward_.clear();
  loyaltyError_.reset();
  stampsAfterEarn_.reset();
  loyaltyStamps_ = 0;
  rewardReady_ = false;
  rewardApplied_ = false;
  notify();
}

void KioskDiscounts::applyLoyaltyReward() {
  rewardApplied_ = true;
  notify();
}

void KioskDiscounts::cancelLoyaltyReward() {
  rewardApplied_ = false;
  notify();
}

// Found afresh from the basket on each call, so the free wrap follows lines being added or removed
// while the reward is applied.
std::optional<CartLine> KioskDiscounts::loyaltyRewardWrapLine() const {
  return kiosk::loyaltyRewardWrapLine(basket_.lines(), rewardReady_, rewardApplied_, basket_.items(),
                                      basket_.categories());
}

bool KioskDiscounts::isWrapItem(const CartLine& line) const {
  return kiosk::isWrapItem(line, basket_.items(), basket_.categories());
}

// Priced from the same line that is shown as free, so the two cannot disagree.
double KioskDiscounts::loyaltyRewardDiscount() const { return kiosk::loyaltyRewardDiscount(loyaltyRewardWrapLine()); }
std::optional<QString> KioskDiscounts::loyaltyMemberId() const { return kiosk::loyaltyMemberId(loyaltyScan_); }
QString KioskDiscounts::loyaltyCardName() const {
  // Before `load` there is no session; the rule is then given an empty name.
  return kiosk::loyaltyCardName(c_.session ? c_.session->fields().loyaltyCardName : QString());
}
QString KioskDiscounts::whoLabel() const {
  return kiosk::whoLabel(firstName_, cardAttached(), loyaltyName_, loyaltyCardName());
}

QCoro::Task<bool> KioskDiscounts::sendEarn(Json stamp, bool own) {
  if (!c_.hasToken()) co_return false;
  int status = 0;
  std::optional<Json> answer;
  try {
    const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
        "POST", c_.writeBase() + QStringLiteral("/api/device/loyalty/earn"), stamp, c_.options.earnTimeoutMs)));
    status = r.status;
    answer = answerObject(r.body);
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    co_return false;
  }
  // False means keep the stamp and try later: no token, no reply, or a server error such as 503.
  // Any lower status, a refusal such as 409 included, returns true, so a refused stamp is not sent
  // for ever.
  if (status >= 500) co_return false;
  // Only this order's stamp updates the figures on screen; an old stamp sent by a flush may belong
  // to another customer's card.
  if (own && status == 200 && answer) {
    const Json* member = jr::field(*answer, "member");
    if (member && member->is_object()) {
      try {
        const std::optional<std::int64_t> after = jr::integer(*member, {"currentStamps"});
        // An absent or unreadable count shows as none and is logged as "?", but the stamp still
        // counts as delivered.
        stampsAfterEarn_ = after ? std::optional<int>(int(std::clamp<std::int64_t>(*after, 0, 1000000))) : std::nullopt;
      } catch (const std::exception&) {
        stampsAfterEarn_.reset();
      }
      rewardReady_ = jr::trueOnly(*member, {"rewardReady"});
      notify();
      c_.s.log.add(kOrder, QStringLiteral("loyalty stamp earned"),
                   jr::textOr(stamp, {"orderRef"}) + QStringLiteral(" → ") +
                       (stampsAfterEarn_ ? QString::number(*stampsAfterEarn_) : QStringLiteral("?")) +
                       QStringLiteral(" / ") + QString::number(stampTarget_));
    }
  }
  co_return true;
}

QCoro::Task<> KioskDiscounts::earnLoyaltyStamp(QString orderRef, double amount) {
  // Written as `!(amount > 0)` so that NaN is turned away along with zero and negative amounts.
  if (!cardAttached() || orderRef.isEmpty() || !(amount > 0)) co_return;
  // Made before the wait, so a card forgotten meanwhile does not alter the stamp that is kept.
  const Json stamp = stampOf(loyaltyScan_, orderRef, amount);
  const bool delivered = co_await sendEarn(stamp, true);
  if (!delivered) {
    Json pending = c_.readList(kPendingStampsKey);
    pending.push_back(stamp);
    c_.writeList(kPendingStampsKey, pending);
    co_await c_.scope(c_.s.prefs.written());
    c_.s.log.add(kOrder, QStringLiteral("loyalty stamp kept to send later"), orderRef);
  }
  // Runs after success and failure alike, which gives older kept stamps, and one just kept,
  // another try.
  c_.spawn(flushLoyaltyStamps(), "loyalty stamp flush");
}

QCoro::Task<> KioskDiscounts::flushLoyaltyStamps() {
  // One flush at a time, as two side by side would read the same list and send its stamps twice.
  // Asks made during a round collapse into one more: three asks, one extra round.
  if (stampFlushing_) {
    stampsAgain_ = true;
    co_return;
  }
  stampFlushing_ = true;
  try {
    do {
      stampsAgain_ = false;
      co_await flushStampsOnce();
    } while (stampsAgain_ && !c_.disposed);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // Without this reset, one failure would leave each later flush believing that another is still
    // running.
    stampFlushing_ = false;
    throw;
  }
  stampFlushing_ = false;
}

QCoro::Task<> KioskDiscounts::flushStampsOnce() {
  const Json pending = c_.readList(kPendingStampsKey);
  if (pending.empty()) co_return;
  // Remembers delivered stamps by their JSON text, since positions may shift while sending. With A
  // and B pending, B failing and C kept meanwhile, the list reads A, B, C afterwards and B, C are
  // written back.
  std::vector<std::string> delivered;
  for (const Json& stamp : pending)
    if (co_await sendEarn(stamp, false)) delivered.push_back(stamp.dump());
  // Stamps kept meanwhile stay: only the ones delivered here leave.
  Json now = c_.readList(kPendingStampsKey);
  Json kept = Json::array();
  for (const Json& stamp : now) {
    // Each delivery strikes out one entry: of two identical stamps with one delivered, the other
    // stays.
    auto it = std::find(delivered.begin(), delivered.end(), stamp.dump());
    if (it != delivered.end())
      delivered.erase(it);
    else
      kept.push_back(stamp);
  }
  // No wait lies between the second read and this write, so no stamp kept by another coroutine can
  // slip in between and be lost.
  c_.writeList(kPendingStampsKey, kept);
  co_await c_.scope(c_.s.prefs.written());
}

// Sent once and not kept for later. The order is already taken by now, so a refusal or a failed
// send is only logged.
QCoro::Task<> KioskDiscounts::redeem(QString scan, QString orderId, double value) {
  try {
    const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
        "POST", c_.writeBase() + QStringLiteral("/api/device/loyalty/redeem"),
        redeemOf(scan, orderId, value), c_.options.loyaltyTimeoutMs)));
    c_.s.log.add(QStringLiteral("loyalty"), QStringLiteral("reward redeemed on kiosk: %1").arg(r.status),
                 QStringLiteral("cid=") + orderId);
  } catch (const std::exception& e) {
    c_.s.log.add(QStringLiteral("loyalty"), QStringLiteral("reward redeem failed to send"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
  }
}

// --- app customer ----------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> KioskDiscounts::identifyAppCode(QString code) {
  // The result is the text to show, and none means success. The code stays text throughout, so
  // "0042" keeps its zeros.
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  if (!fourDigits.match(code).hasMatch()) co_return QStringLiteral("Enter the four figures from the app.");
  int status = 0;
  std::optional<Json> answer;
  bool decoded = false;
  try {
    const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
        "POST", c_.apiBase() + QStringLiteral("/api/device/identify"), one("code", jr::ss(code)),
        c_.options.identifyTimeoutMs)));
    status = r.status;
    // The round trip through QString swaps malformed bytes for the replacement character, so one
    // bad byte in a name does not make the whole answer unreadable.
    const QByteArray utf8 = QString::fromUtf8(r.body).toUtf8();  // malformed bytes accepted
    answer = answerObject(utf8);
    // A 200 needs a readable object, which is why `*answer` can be used below. Another status
    // passes without one and falls back to the general message.
    decoded = status != 200 || answer.has_value();
  } catch (const std::exception&) {
  }
  if (!decoded) co_return QStringLiteral("No answer just now. You can carry on without it.");
  if (status == 200) {
    identified(jr::textOr(*answer, {"customerId"}), jr::textOr(*answer, {"firstName"}).left(40));
    co_return std::nullopt;
  }
  co_return answerMessage(answer).value_or(QStringLiteral("That code did not work. Try again."));
}

// Overwrites the first name, even one taken from a loyalty card, so the app's name wins.
void KioskDiscounts::identified(const QString& customerId, const QString& firstName) {
  customerId_ = customerId;
  firstName_ = firstName;
  notify();
}

void KioskDiscounts::forgetCustomer() {
  if (!customerId_ && firstName_.isEmpty()) return;
  customerId_.reset();
  firstName_.clear();
  notify();
}

void KioskDiscounts::scanSheetOpened() {
  // A count and not a flag: with two sheets open, closing one leaves 1.
  ++scanSheetsOpen_;
  notify();
}

void KioskDiscounts::scanSheetClosed() {
  // Held at 0, so a surplus close cannot reach -1 and cancel out the next opening.
  scanSheetsOpen_ = std::max(0, scanSheetsOpen_ - 1);
  notify();
}

// --- placement -------------------------------------------------------------------------------------------------

DiscountsTaken KioskDiscounts::taking() const {
  DiscountsTaken t;
  t.voucherCode = voucherCode_;
  t.pass = pass_;
  t.loyaltyScan = loyaltyScan_;
  t.rewardValue = loyaltyRewardDiscount();
  // A reward worth 0 on this basket is not redeemed, so it is not spent for nothing.
  t.redeem = rewardApplied_ && cardAttached() && t.rewardValue > 0;
  return t;
}

QCoro::Task<> KioskDiscounts::usedUp(DiscountsTaken taken, QString orderId) {
  // Only what the order took: a voucher or pass applied since stays for the next order.
  if (taken.voucherCode && voucherCode_ == taken.voucherCode) {
    // Cleared here and not through `releaseVoucher`, which would ask the cloud to free a voucher
    // the order has used.
    voucherCode_.reset();
    voucherAmount_ = 0;
  }
  if (taken.pass && pass_ && pass_->code == taken.pass->code) {
    pass_.reset();
    partnerError_.reset();
    checkCode_.reset();
    partnerBusy_ = false;
    // Voids a check still under way, whose answer could otherwise attach a pass after this
    // clearing.
    ++generation_;
  }
  if (taken.redeem) c_.spawn(redeem(taken.loyaltyScan, orderId, taken.rewardValue), "loyalty redeem");
  notify();
  // Uses the copy in `taken`, as `pass_` is empty by now or holds a newer pass. The note is what
  // makes `verifyPass` refuse the same allowance later that day.
  if (taken.pass && givesAllowance(*taken.pass)) co_await c_.scope(ledger_.noteSpent(taken.pass->code));
}

}  // namespace tavrin::kiosk
