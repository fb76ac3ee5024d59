/*
 * Picks the basket line a loyalty reward pays for, and works out how a scanned member is
 * identified and named. The reward goes to one wrap line, and its discount is that line's base
 * price for a single unit, so options are still charged. Where names are chosen, "Guest" stands
 * for having none.
 */
#include "roles/kiosk/rules/loyalty.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavrin::kiosk {

namespace {

bool saysWrap(const QString& name) { return name.contains(QStringLiteral("wrap"), Qt::CaseInsensitive); }

const QString kGuest = QStringLiteral("Guest");

}  // namespace

bool isWrapItem(const CartLine& line, const QList<MenuItem>& items, const QList<Category>& categories) {
  // The line's own name is tried first, so a line whose item is no longer in the list can still
  // qualify. The category is reached only through the item: "Falafel" in a category "Wraps"
  // counts.
  if (saysWrap(line.name)) return true;
  const auto item = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.id == line.foodItemId; });
  if (item == items.end()) return false;
  if (saysWrap(item->name)) return true;
  const auto category = std::find_if(categories.begin(), categories.end(),
                                     [&](const Category& c) { return c.id == item->categoryId; });
  return category != categories.end() && saysWrap(category->name);
}

std::optional<CartLine> loyaltyRewardWrapLine(const QList<CartLine>& lines, bool rewardReady, bool rewardApplied,
                                              const QList<MenuItem>& items, const QList<Category>& categories) {
  if (!rewardReady || !rewardApplied) return std::nullopt;
  std::optional<CartLine> best;
  // The highest base price wins, options left out: a base of 7.00 beats 6.00 with 3.00 of options.
  // The strict comparison leaves a tie with the earlier line. The result is a copy, so later
  // basket changes do not reach it.
  for (const CartLine& line : lines)
    if (isWrapItem(line, items, categories) && (!best || line.basePrice > best->basePrice)) best = line;
  return best;
}

double loyaltyRewardDiscount(const std::optional<CartLine>& rewardLine) { return rewardLine ? rewardLine->basePrice : 0; }

std::optional<QString> loyaltyMemberId(const QString& scan) {
  static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{24}")));
  const qsizetype colon = scan.indexOf(QLatin1Char(':'));
  // Only what follows the first colon is tested, so a second colon makes the match fail. The
  // pattern is anchored at both ends and takes lower-case hex only.
  const QString tail = colon < 0 ? scan : scan.mid(colon + 1);
  if (!id.match(tail).hasMatch()) return std::nullopt;
  return tail;
}

QString memberFirstName(const QString& memberName) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Trimmed before splitting, as a leading blank would make the first part empty. "Guest Smith"
  // gives an empty name too, since only the first word is compared.
  const QString trimmed = memberName.trimmed();
  if (trimmed.isEmpty()) return {};
  const QString first = trimmed.split(blanks).first();
  return first == kGuest ? QString() : first;
}

int stampTargetOf(std::int64_t target) {
  // Clamped while still 64 bits wide; narrowing first could turn a huge target into an arbitrary
  // int.
  return static_cast<int>(std::clamp<std::int64_t>(target, kMinStampTarget, kMaxStampTarget));
}

QString loyaltyCardName(const QString& sessionCardName) {
  const QString trimmed = sessionCardName.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("Loyalty Card") : trimmed;
}

QString whoLabel(const QString& firstName, bool cardAttached, const QString& loyaltyName, const QString& cardName) {
  if (!firstName.isEmpty()) return firstName;
  // Without a card attached, neither the member's name nor the card's is shown, even if they are
  // filled in.
  if (!cardAttached) return {};
  if (!loyaltyName.isEmpty() && loyaltyName != kGuest) return loyaltyName;
  return cardName;
}

}  // namespace tavrin::kiosk
