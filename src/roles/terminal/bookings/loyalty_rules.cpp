// The loyalty desk's rules.
#include "roles/terminal/bookings/loyalty_rules.h"

#include <algorithm>
#include <cmath>

namespace tavrin::bookings {

// Each field falls back on its own, so one missing or mistyped value doesn't lose the rest of the
// card.
LoyaltyCard LoyaltyCard::fromJson(const Json& member) {
  LoyaltyCard card;
  if (!member.is_object()) return card;
  const auto text = [&](std::string_view key) -> std::optional<QString> {
    auto it = member.find(key);
    if (it == member.end() || it->is_null()) return std::nullopt;
    return jr::textOf(*it);
  };
  const auto whole = [&](std::string_view key) -> std::optional<int> {
    auto it = member.find(key);
    if (it == member.end() || !it->is_number()) return std::nullopt;
    // Cuts fractions towards zero, so 4.9 gives 4; a number sent as a string counts as missing.
    return jr::clampToInt(std::trunc(it->get<double>()));
  };
  card.name = text("name").value_or(QStringLiteral("Guest"));
  card.currentStamps = whole("currentStamps").value_or(0);
  // Missing gives 10, 0 gives 1 and 250 gives 100, which keeps the target within its range.
  card.target = std::clamp(whole("target").value_or(10), 1, 100);
  card.reward = text("reward").value_or(QString());
  auto ready = member.find("rewardReady");
  card.rewardReady = ready != member.end() && ready->is_boolean() && ready->get<bool>();
  return card;
}

void KeyBuffer::type(const QString& text) {
  if (text.isEmpty() || text.at(0).unicode() < 32) return;
  if (text_.size() >= kMax) return;
  // Fills only the room left: with 195 characters held, a text of 10 adds its first 5.
  text_ += text.left(kMax - text_.size());
}

QString KeyBuffer::take() { return std::exchange(text_, QString()); }

QString loyaltyRef(const QString& deviceId, std::int64_t micros) {
  // For example, "till-ab12cd" at 5000000 gives "ab12cd-5000000".
  return deviceId.right(6) + QLatin1Char('-') + QString::number(micros);
}

Json loyaltyBody(const QString& scan, const std::optional<QString>& ref, const QString& staff) {
  Json body = Json::object();
  body["scan"] = jr::ss(scan);
  // The card look-up passes no reference, as it changes nothing that a retry could repeat; stamp
  // and redeem pass theirs.
  if (ref) body["ref"] = jr::ss(*ref);
  if (!staff.isEmpty()) body["staff"] = jr::ss(staff);
  return body;
}

LoyaltyRefusal loyaltyRefusal(int status, const Json& body) {
  LoyaltyRefusal out;
  if (body.is_object()) {
    if (auto m = body.find("message"); m != body.end() && !m->is_null()) out.message = jr::textOf(*m);
    if (auto member = body.find("member"); member != body.end() && member->is_object())
      out.card = LoyaltyCard::fromJson(*member);
  }
  // Also covers a message that is present but empty: a bare 502 reads "The card could not be read
  // (502)."
  if (out.message.isEmpty()) out.message = QStringLiteral("The card could not be read (%1).").arg(status);
  return out;
}

QString stampedWords(const LoyaltyCard& card, bool duplicate) {
  return (duplicate ? QStringLiteral("Already stamped — ") : QStringLiteral("Stamp added — ")) +
         QStringLiteral("%1 / %2").arg(card.currentStamps).arg(card.target);
}

QString rewardGivenWords(const QString& rewardBefore) {
  return QStringLiteral("Reward given — hand over ") +
         (rewardBefore.isEmpty() ? QStringLiteral("the reward") : rewardBefore);
}

// The number named is the target, not the stamps held: a card at 12 / 10 announces 10 coming off.
QString rewardQuestion(const LoyaltyCard& card) {
  return card.name + QStringLiteral(" gets ") +
         (card.reward.isEmpty() ? QStringLiteral("their reward") : card.reward) + QStringLiteral(".\n") +
         QString::number(card.target) + QStringLiteral(" stamps come off the card.");
}

}  // namespace tavrin::bookings
