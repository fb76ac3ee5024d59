#pragma once
// The loyalty card's rules as plain values: which basket line is a wrap, which wrap the reward makes free and what
// that takes off, the member id a scan names, the member's first name and the name the screens greet with.

#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::kiosk {

// The stamps that make a reward when the card names none, and the range a card's target is held in.
inline constexpr int kDefaultStampTarget = 10;
inline constexpr int kMinStampTarget = 1;
inline constexpr int kMaxStampTarget = 100;

// A line whose name says "wrap" (any case); else one whose offered menu item says so, or whose item's category does.
bool isWrapItem(const CartLine& line, const QList<MenuItem>& items, const QList<Category>& categories);
// With a reward ready and taken, the wrap line of the highest base price (the earlier of equals); else none.
std::optional<CartLine> loyaltyRewardWrapLine(const QList<CartLine>& lines, bool rewardReady, bool rewardApplied,
                                              const QList<MenuItem>& items, const QList<Category>& categories);
// The free wrap's base price (its options are still paid for); 0 without one.
double loyaltyRewardDiscount(const std::optional<CartLine>& rewardLine);
// The part of the scan after its first ":" (the whole scan without one) when it is 24 characters of 0-9 and a-f.
std::optional<QString> loyaltyMemberId(const QString& scan);
// The first word of the trimmed member name, unless it is empty or "Guest".
QString memberFirstName(const QString& memberName);
// The target a card gives, held between 1 and 100.
int stampTargetOf(std::int64_t target);
// The session's name for the card, trimmed, or "Loyalty Card".
QString loyaltyCardName(const QString& sessionCardName);
// The app customer's first name; else, with a card attached, the member's name unless empty or "Guest", else the
// card's name; else empty.
QString whoLabel(const QString& firstName, bool cardAttached, const QString& loyaltyName, const QString& cardName);

}  // namespace tavrin::kiosk
