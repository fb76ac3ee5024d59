#pragma once
// The staff at a till's checkout and register, answered from a script: every summary confirmed, a card taken on
// the machine by hand (or the card machine's refusal answered as told), the cash handed over exactly, the discount
// "Family" of the amount (or percent) given, a tip of the amount given, the signature accepted; the register's
// keyboard and custom item from a list.

#include "checkout/checkout_dialogs.h"
#include "register/register_asks.h"
#include "support/confirming_asker.h"

#include <QPointer>
#include <QTimer>
#include <deque>

namespace tavrin::test {

// Staff at the checkout: every summary confirmed, a card taken on the machine by hand, the cash handed over exactly,
// the discount "Family" of the amount (or percent) given, a tip of the amount given.
class Staff : public ConfirmingAsker {
 public:
  // The answer to the card machine's refusal ("cancel", "again", "cash", "manual"); the questions' texts.
  QString onCardFailed = QStringLiteral("cancel");
  QStringList cardFailures;
  bool signature = true;
  QString discountText = QStringLiteral("2.50");
  bool discountPercent = false;
  double tip = 1.0;
  // Answers to the card-by-hand question, in order; "taken" once they are used up. An empty text dismisses it.
  std::deque<QString> byHand;

  QCoro::Task<std::optional<QVariant>> ask(checkout::Question q) override {
    asked << q.kind;
    if (q.kind == QLatin1String("byHand")) {
      QString answer = QStringLiteral("taken");
      if (!byHand.empty()) {
        answer = byHand.front();
        byHand.pop_front();
      }
      if (answer.isEmpty()) co_return std::nullopt;
      co_return QVariant(answer);
    }
    if (q.kind == QLatin1String("cardFailed")) {
      cardFailures << q.data.value(QStringLiteral("text")).toString();
      co_return QVariant(onCardFailed);
    }
    if (q.kind == QLatin1String("signature")) co_return QVariant(signature);
    if (q.kind == QLatin1String("cash")) co_return q.data.value(QStringLiteral("due"));
    if (q.kind == QLatin1String("tender")) co_return QVariant(QStringLiteral("cash"));
    if (q.kind == QLatin1String("tip")) co_return QVariant(tip);
    if (q.kind == QLatin1String("discount")) co_return QVariant(QVariantMap{{"kind", "reason"}, {"index", 0}});
    if (q.kind == QLatin1String("discountAmount"))
      co_return QVariant(QVariantMap{{"text", discountText}, {"percent", discountPercent}});
    if (q.kind == QLatin1String("discountScope")) co_return QVariant(QStringLiteral("whole"));
    co_return std::nullopt;
  }
  // The card machine's waiting dialog while it is shown.
  QPointer<checkout::CardWaiting> cardWaiting;

  void show(const QString& what, QObject* live) override {
    if (what == QLatin1String("cardWaiting")) cardWaiting = qobject_cast<checkout::CardWaiting*>(live);
    ConfirmingAsker::show(what, live);
  }
};

// The register's questions: the keyboard's and the custom item's answers from a script.
class RegisterStaff : public RegisterAsks {
 public:
  std::deque<QString> typed;
  std::optional<CustomItemAnswer> custom;
  QCoro::Task<bool> optionPicker(OptionPickerState*, bool) override { co_return true; }
  QCoro::Task<std::optional<QString>> keyboard(QString, QString, bool, QString) override {
    if (typed.empty()) co_return std::nullopt;
    QString t = typed.front();
    typed.pop_front();
    co_return t;
  }
  QCoro::Task<std::optional<bool>> leftOverLines(LeftOverQuestion) override { co_return true; }
  QCoro::Task<std::optional<CustomItemAnswer>> customItem() override { co_return custom; }
  QCoro::Task<> whichTable(WhichTableState*) override { co_return; }
  QCoro::Task<> allergies(AllergySheetState*) override { co_return; }
  QCoro::Task<> savedTickets() override { co_return; }
  void closeSavedTickets() override {}
  bool managerSignedIn() const override { return false; }
  QCoro::Task<> managerSignIn(QString, QString) override { co_return; }
  QCoro::Task<> tillLayout() override { co_return; }
};

}  // namespace tavrin::test
