/*
 * Works out the checkout's texts, rows and page arguments from the values passed in and keeps
 * nothing between calls, so the calls need no order. In the loyalty and voucher rows the first
 * condition that holds decides, and a row with nothing to show has the kind "". The suggestion
 * functions form a pair: one picks the items, the other tells whether a tap may add one straight
 * away.
 */
#include "roles/kiosk/checkout/checkout_rules.h"

#include "core/domain/allergens.h"
#include "core/domain/format.h"
#include "core/domain/option_pricing.h"

#include <QSet>

namespace tavrin::kiosk::checkout {

QString itemsHeading(int count) {
  if (count == 1) return QStringLiteral("In your order — 1 item");
  return QStringLiteral("In your order — ") + QString::number(count) + QStringLiteral(" items");
}

// Uses two containers because a QHash keeps no order: names holds the groups as they first occur,
// values their choices. Salad: Lettuce, Sauce: Garlic, Salad: Onion gives "Salad: Lettuce, Onion",
// then "Sauce: Garlic".
QStringList optionTexts(const QList<SelectedOption>& options) {
  QStringList names;
  QHash<QString, QStringList> values;
  for (const SelectedOption& o : options) {
    if (!values.contains(o.optionName)) {
      names << o.optionName;
      values.insert(o.optionName, {});
    }
    // Trimming serves the comparison only; other values are listed as they came. The group is
    // entered before this skip, so it keeps its place even when "no salad" comes first.
    if (o.value.trimmed().compare(QLatin1String("no salad"), Qt::CaseInsensitive) == 0) continue;
    values[o.optionName] << o.value;
  }
  QStringList out;
  for (const QString& name : names) {
    const QStringList& v = values[name];
    if (v.isEmpty()) continue;
    out << name + QStringLiteral(": ") + v.join(QStringLiteral(", "));
  }
  return out;
}

// To the penny: £4.995 worked out as 4.99499… still earns nothing, 5.00 does.
bool earnsStamp(double payable) { return payable >= 5.0 - 0.0005; }

LoyaltyRow loyaltyRow(const LoyaltyInput& in) {
  LoyaltyRow row;
  // The row returned here still has its defaults: kind none, empty texts and every flag false.
  if (!in.shopRunsCard || in.basketEmpty || in.passApplied) return row;
  const bool earns = earnsStamp(in.payable);
  if (!in.cardAttached) {
    row.kind = LoyaltyRow::Kind::scan;
    row.scanLabel = QStringLiteral("Scan your ") + in.cardName;
    if (earns) row.scanLabel += QStringLiteral(" — this order earns a stamp");
    return row;
  }
  row.kind = LoyaltyRow::Kind::card;
  const QString member = in.memberName.trimmed();
  // The test uses the trimmed name, so " Guest " also gives the general title, while a real name
  // is shown untrimmed.
  row.name = member.isEmpty() || member == QLatin1String("Guest") ? QStringLiteral("Loyalty card") : in.memberName;
  if (!in.rewardReady) {
    row.status = QString::number(in.stamps) + QStringLiteral(" / ") + QString::number(in.target) +
                 QStringLiteral(" stamps") +
                 (earns ? QStringLiteral(" · +1 with this order") : QStringLiteral(" · orders over £5 earn a stamp"));
    return row;
  }
  // From here the reward is ready, so the panel opens its dialog whether or not the reward is
  // applied, and the stamp count gives way to the reward's text.
  row.opensDialog = true;
  if (!in.rewardApplied) {
    row.status = QStringLiteral("🎁 Free Wrap Reward ready (tap to use)");
    row.useButton = true;
    return row;
  }
  // An applied reward tints the panel even when its discount is 0; the status then asks for a Wrap
  // instead of showing an amount.
  row.tinted = true;
  if (in.rewardDiscount > 0)
    row.status = QStringLiteral("🎁 Free Wrap applied (-") + format::money(in.rewardDiscount, in.currency) +
                 QStringLiteral(")");
  else
    row.status = QStringLiteral("🎁 Free Wrap Reward ready — add any Wrap to your basket!");
  return row;
}

QVariantMap toMap(const LoyaltyRow& row) {
  const char* kind = row.kind == LoyaltyRow::Kind::scan ? "scan" : row.kind == LoyaltyRow::Kind::card ? "card" : "";
  return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
          {QStringLiteral("scanLabel"), row.scanLabel},
          {QStringLiteral("name"), row.name},
          {QStringLiteral("status"), row.status},
          {QStringLiteral("useButton"), row.useButton},
          {QStringLiteral("opensDialog"), row.opensDialog},
          {QStringLiteral("tinted"), row.tinted}};
}

// The order of the branches is the precedence: an applied pass hides a voucher code, and a check
// in progress hides both the code and the button. A pass already applied stays shown while
// partnerBusy is set.
QVariantMap voucherRow(const VoucherInput& in) {
  QString kind, label, off;
  if (in.basketEmpty) {
  } else if (in.partnerBusy && !in.passApplied) {
    kind = QStringLiteral("checking");
    label = QStringLiteral("Checking your pass…");
  } else if (in.passApplied) {
    kind = QStringLiteral("pass");
    label = in.partnerLabel;
    off = QStringLiteral("- ") + format::money(in.partnerOff, in.currency);
  } else if (in.voucherCode) {
    kind = QStringLiteral("voucher");
    label = QStringLiteral("Voucher ") + *in.voucherCode;
    off = QStringLiteral("- ") + format::money(in.voucherOff, in.currency);
  } else {
    kind = QStringLiteral("button");
    label = QStringLiteral("Voucher code");
  }
  return {{QStringLiteral("kind"), kind}, {QStringLiteral("label"), label}, {QStringLiteral("off"), off}};
}

QList<MenuItem> suggestions(const QList<Category>& categories, const QList<MenuItem>& items) {
  QList<MenuItem> taken;
  QSet<QString> seen;
  for (const Category& category : categories) {
    if (!category.crossSell) continue;
    int fromThis = 0;
    for (const MenuItem& item : itemsOnPage(category, items)) {
      if (fromThis >= 6) break;
      // Items whose option groups are all optional pass; suggestionOpensSheet sends those to the
      // sheet when tapped.
      if (item.hasRequiredOptions() || seen.contains(item.id)) continue;
      seen.insert(item.id);
      taken << item;
      ++fromThis;
    }
  }
  // If two categories give 4 and 6 items, taken holds 10 and the cut keeps the first category's 4
  // and the second's first 2.
  return taken.mid(0, 6);
}

bool suggestionOpensSheet(const MenuItem& item, const QStringList& avoid) {
  if (item.hasOptions()) return true;
  return !allergensPresent(avoid, item.ingredients, item.allergenNames).isEmpty();
}

QString failureText(const QString& message) {
  static const QString prefix = QStringLiteral("Exception: ");
  return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

namespace {

// Shared by both roads so that the done page gets the same keys from each. Neither takes a card
// payment, hence the fixed false and the empty receipt.
QVariantMap doneArgs(const QString& callout, bool offline, double amount, const QString& currency, bool eatIn,
                     bool paid) {
  return {{QStringLiteral("number"), callout},
          {QStringLiteral("offline"), offline},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("currency"), currency},
          {QStringLiteral("eatIn"), eatIn},
          {QStringLiteral("paid"), paid},
          {QStringLiteral("cardUnconfirmed"), false},
          {QStringLiteral("cardReceipt"), QVariantList{}}};
}

}  // namespace

QVariantMap doneArgsAtCounter(const QString& callout, bool offline, double payable, const QString& currency,
                              bool eatIn) {
  return doneArgs(callout, offline, payable, currency, eatIn, false);
}

QVariantMap doneArgsNothingToPay(const QString& callout, bool offline, const QString& currency, bool eatIn) {
  return doneArgs(callout, offline, 0, currency, eatIn, true);
}

QVariantMap payArgs(const QString& name, double amount) {
  return {{QStringLiteral("orderId"), QString()},
          {QStringLiteral("number"), QString()},
          {QStringLiteral("name"), name},
          {QStringLiteral("amount"), amount}};
}

QString nameAfterKey(const QString& name, QChar key) {
  if (name.size() >= kMaxNameLength) return name;
  // The case comes from the name so far, not from the key: "Mary-" with the key a gives "Mary-A",
  // and n after that gives "Mary-An".
  const bool capital = name.isEmpty() || name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('-');
  return name + (capital ? key.toUpper() : key.toLower());
}

QString nameAfterBackspace(const QString& name) { return name.isEmpty() ? name : name.left(name.size() - 1); }

QString nameAnswer(const QString& name) { return name.trimmed(); }

}  // namespace tavrin::kiosk::checkout
