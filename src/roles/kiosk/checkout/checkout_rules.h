#pragma once
// The kiosk checkout's, done page's and name keyboard's rules as plain functions, without a screen or a network:
// the basket heading, a line's option texts, the loyalty and voucher rows, the suggested extras, the text of a
// refusal, the done page's arguments on the checkout's two roads, and the name keyboard's keys.

#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tavrin::kiosk::checkout {

// "In your order — 1 item", else "In your order — <count> items".
QString itemsHeading(int count);

// One text per option group, in the order the group names first occur: "<name>: <value>, <value>". A value "no
// salad" (in any case) is not listed; a group left with no value gives no text.
QStringList optionTexts(const QList<SelectedOption>& options);

// Whether a payable amount earns a loyalty stamp (£5 or more).
bool earnsStamp(double payable);

// What the loyalty row shows.
struct LoyaltyInput {
  bool shopRunsCard = false;  // the branch runs a loyalty card
  bool basketEmpty = true;
  bool passApplied = false;
  bool cardAttached = false;
  QString cardName;           // the card's name ("Crown Card")
  QString memberName;
  int stamps = 0;
  int target = 0;
  bool rewardReady = false;
  bool rewardApplied = false;
  double rewardDiscount = 0;
  double payable = 0;
  QString currency = QStringLiteral("GBP");
};
struct LoyaltyRow {
  enum class Kind { none, scan, card };
  Kind kind = Kind::none;
  QString scanLabel;       // the scan button's text
  QString name;            // the member's name on the panel
  QString status;          // the panel's status line
  bool useButton = false;  // "Use Reward"
  bool opensDialog = false;
  bool tinted = false;     // the reward is in use
};
LoyaltyRow loyaltyRow(const LoyaltyInput& in);
// {kind: "" | "scan" | "card", scanLabel, name, status, useButton, opensDialog, tinted}
QVariantMap toMap(const LoyaltyRow& row);

// What the voucher row shows.
struct VoucherInput {
  bool basketEmpty = true;
  bool partnerBusy = false;
  bool passApplied = false;
  QString partnerLabel;
  double partnerOff = 0;
  std::optional<QString> voucherCode;
  double voucherOff = 0;
  QString currency = QStringLiteral("GBP");
};
// {kind: "" | "checking" | "pass" | "voucher" | "button", label, off}
QVariantMap voucherRow(const VoucherInput& in);

// The suggested extras: the cross-sell categories in order, each giving the items on its page without a required
// option group and not taken for an earlier category, at most 6 each; the first 6 of them all.
QList<MenuItem> suggestions(const QList<Category>& categories, const QList<MenuItem>& items);
// Whether tapping a suggestion opens the item sheet (the item has an option group, or an allergen the customer
// avoids) rather than adding one of it.
bool suggestionOpensSheet(const MenuItem& item, const QStringList& avoid);

// A failure's text as shown: without its first leading "Exception: ".
QString failureText(const QString& message);

// The done page's arguments: {number, offline, amount, currency, eatIn, paid, cardUnconfirmed, cardReceipt}.
QVariantMap doneArgsAtCounter(const QString& callout, bool offline, double payable, const QString& currency, bool eatIn);
QVariantMap doneArgsNothingToPay(const QString& callout, bool offline, const QString& currency, bool eatIn);
// The pay screen's: {orderId: "", number: "", name, amount}.
QVariantMap payArgs(const QString& name, double amount);

// --- the name keyboard ---
inline constexpr int kMaxNameLength = 40;
// The name after a key: a capital when the name is empty or ends in a blank or a hyphen, small otherwise; nothing
// once the name holds 40 characters.
QString nameAfterKey(const QString& name, QChar key);
// The name less its last character.
QString nameAfterBackspace(const QString& name);
// What Done answers: the name trimmed of blanks at both ends.
QString nameAnswer(const QString& name);

}  // namespace tavrin::kiosk::checkout
