#pragma once
// The loyalty desk's rules: a member's stamp card as the device API returns it, the buffer that collects what a
// scanner types until Enter, the reference that names one stamp or one redemption, the three calls' bodies and what
// a refused answer says.

#include "core/domain/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::bookings {

struct LoyaltyCard {
  QString name = QStringLiteral("Guest");
  int currentStamps = 0;
  int target = 10;  // 1 to 100
  QString reward;
  bool rewardReady = false;

  // The answer's "member" object (anything else gives the defaults).
  static LoyaltyCard fromJson(const Json& member);
  bool operator==(const LoyaltyCard&) const = default;
};

// What a scanner typed since the last Enter: at most 200 characters, the rest dropped until it is taken.
class KeyBuffer {
 public:
  static constexpr int kMax = 200;
  // Appends what a key produced when its first code unit is 32 or more; drops it once the buffer is full.
  void type(const QString& text);
  // The buffer, emptied.
  QString take();
  void clear() { text_.clear(); }
  const QString& text() const { return text_; }
  bool isEmpty() const { return text_.isEmpty(); }

 private:
  QString text_;
};

// The last 6 characters of the device's id (all of it when shorter), "-", and the microseconds since the epoch.
QString loyaltyRef(const QString& deviceId, std::int64_t micros);
// {"scan", "ref" (when given), "staff" (when not empty)}.
Json loyaltyBody(const QString& scan, const std::optional<QString>& ref, const QString& staff);

// An answer other than 200: the server's "message", else "The card could not be read (<status>)."; and the card
// it carried.
struct LoyaltyRefusal {
  QString message;
  std::optional<LoyaltyCard> card;
};
LoyaltyRefusal loyaltyRefusal(int status, const Json& body);

// "Stamp added — 4 / 10", "Already stamped — 4 / 10".
QString stampedWords(const LoyaltyCard& card, bool duplicate);
// "Reward given — hand over <reward before>", or "the reward".
QString rewardGivenWords(const QString& rewardBefore);
// "<name> gets <reward>.\n<target> stamps come off the card."
QString rewardQuestion(const LoyaltyCard& card);

}  // namespace tavrin::bookings
