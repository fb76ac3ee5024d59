/*
 * Turns the card machine's words and the customer's typing into what the pay screen shows. The
 * voucher functions for typing and backspace go through voucherClean, which alone decides the
 * permitted characters and the length. payLine answers a text key, while the greeting and the
 * notices are finished English texts. Nothing here keeps state between calls except the fixed word
 * table.
 */
#include "roles/kiosk/pay/pay_rules.h"

#include "core/domain/format.h"

#include <QHash>

namespace tavrin::kiosk_pay {

QString payLine(const QString& word) {
  // Built once, at the first call. The words match exactly, capitals included.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    auto put = [&t](std::initializer_list<const char*> words, const char* key) {
      for (const char* w : words) t.insert(QString::fromLatin1(w), QString::fromLatin1(key));
    };
    put({"PRESENT_CARD"}, "pay_present");
    put({"RE_PRESENT_CARD"}, "pay_present_again");
    put({"PRESENT_ONLY_ONE_CARD"}, "pay_one_card");
    put({"INSERT_CARD"}, "pay_insert");
    put({"BAD_SWIPE"}, "pay_bad_swipe");
    put({"PIN_ENTRY"}, "pay_pin");
    put({"PLEASE_WAIT", "CONNECTING", "CONNECTION_MADE", "REQUEST_SENT", "RETRYING"}, "pay_wait");
    put({"PROCESSING_ERROR"}, "pay_machine_fault");
    put({"SIGNATURE_VERIFICATION_PROCESS_COMPLETED"}, "pay_signature_ok");
    put({"SIGNATURE_VERIFICATION_PROCESS_COULD_NOT_BE_COMPLETED", "SIGNATURE_VERIFICATION_TIMEOUT",
         "SIGNATURE_VERIFICATION", "SIGNATURE_VERIFICATION_IN_PROGRESS"},
        "pay_needs_signature");
    put({"TRANSACTION_FINISHED"}, "pay_finishing");
    put({"UNABLE_TO_CANCEL"}, "pay_going_through");
    put({"REMOVE_CARD"}, "pay_take_card");
    put({"APPROVED"}, "pay_approved");
    put({"DECLINED", "DECLINED_BY_CARD"}, "pay_declined");
    put({"CARD_EXPIRED"}, "pay_expired");
    put({"CARD_NOT_SUPPORTED"}, "pay_not_accepted");
    put({"CARD_ERROR"}, "pay_unreadable");
    put({"ATTEMPTING_CANCEL", "CANCELLING"}, "pay_cancelling");
    put({"TRANSACTION_STARTED"}, "pay_ready");
    return t;
  }();
  return table.value(word, QStringLiteral("pay_waiting"));
}

QString voucherClean(const QString& entered) {
  QString text = entered.trimmed();
  // A scanned "shop/v/ab-12cd34" keeps "ab-12cd34" and ends as "AB12CD34"; a text that ends in "/"
  // gives an empty code.
  const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) text = text.mid(slash + 1);
  text = text.toUpper();
  QString out;
  for (const QChar c : text) {
    // Counts the characters kept, so dashes and blanks do not use up the eight places.
    if (out.size() >= 8) break;
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')) out.append(c);
  }
  return out;
}

QString voucherShown(const QString& clean) {
  // "ABCD" stays as it is, "ABCDE" becomes "ABCD-E".
  if (clean.size() <= 4) return clean;
  return clean.left(4) + QLatin1Char('-') + clean.mid(4);
}

QString voucherTyped(const QString& entered, const QString& character) {
  const QString clean = voucherClean(entered);
  // A full code gives the entered text back unchanged; otherwise the answer is the cleaned code
  // plus the character as typed.
  if (clean.size() >= 8) return entered;
  return clean + character;
}

QString voucherBackspace(const QString& entered) {
  // Works on the code, not on the dash: "ABCD-1234" becomes "ABCD123".
  const QString clean = voucherClean(entered);
  return clean.isEmpty() ? QString() : clean.left(clean.size() - 1);
}

bool keyJoins(const QString& entered, const QString& character) {
  // Codes below 32 are control characters, such as Enter (13) and Backspace (8).
  if (character.isEmpty() || character.at(0).unicode() < 32) return false;
  return entered.size() < kScanLimit;
}

QString rewardGreeting(const QString& name) {
  QString out = QStringLiteral("Congratulations");
  if (!name.isEmpty() && name != QLatin1String("Guest")) out += QStringLiteral(", ") + name;
  return out + QStringLiteral("! 🎉");
}

QString voucherNotice(double amount) {
  return QStringLiteral("Voucher accepted — £") + format::decimals2(amount) + QStringLiteral(" off");
}

QString partnerNotice(const QString& partnerName, const QString& offer) {
  return partnerName + QStringLiteral(" applied — ") + offer + QStringLiteral("!");
}

QString loyaltyNotice(const QString& name, bool rewardReady, int stamps, int target, double payable) {
  const QString greeting =
      !name.isEmpty() && name != QLatin1String("Guest") ? name + QStringLiteral(" · ") : QString();
  if (rewardReady) return greeting + QStringLiteral("Your reward is ready — show your card at the counter");
  QString out = greeting + QString::number(stamps) + QStringLiteral(" / ") + QString::number(target) +
                QStringLiteral(" stamps");
  // The small margin lets a sum of doubles that lands a hair under 5 still count; 4.99 does not.
  if (payable >= 5.0 - 1e-9) out += QStringLiteral(" — +1 with this order");
  return out;
}

}  // namespace tavrin::kiosk_pay
