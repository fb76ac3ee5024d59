#pragma once
// The checkout's dialogs as the screens show them: the open questions (the newest on top) and the live dialogs
// (the card machine's waiting dialog, the sale summary, the card-machine picker), each answered or closed from the
// screen. Also the two live dialog objects the checkout makes: `CardWaiting` and `SaleSummary`.

#include "core/platform/task_scope.h"
#include "lan/lan_wait.h"
#include "checkout/checkout_services.h"
#include "payments/card_waiting.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tavrin::checkout {

struct CheckoutCore;

class QmlCheckoutAsker : public QObject, public CheckoutAsker {
  Q_OBJECT
  // The newest open question: {"id", "kind", ...its values}; empty when none is open.
  Q_PROPERTY(QVariantMap question READ question NOTIFY changed)
  Q_PROPERTY(QObject* waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QObject* summary READ summary NOTIFY changed)
  Q_PROPERTY(QObject* picker READ picker NOTIFY changed)

 public:
  explicit QmlCheckoutAsker(QObject* parent = nullptr);
  ~QmlCheckoutAsker() override;

  QCoro::Task<std::optional<QVariant>> ask(Question question) override;
  void show(const QString& kind, QObject* live) override;
  void hide(const QString& kind) override;
  void dismiss(const QString& kind) override;
  void dismissAll() override;

  Q_INVOKABLE void answer(int id, const QVariant& value);
  Q_INVOKABLE void dismissQuestion(int id);

  QVariantMap question() const;
  QObject* waiting() const { return live_.value(QStringLiteral("cardWaiting")); }
  QObject* summary() const { return live_.value(QStringLiteral("summary")); }
  QObject* picker() const { return live_.value(QStringLiteral("picker")); }
  int openQuestions() const { return int(open_.size()); }

 Q_SIGNALS:
  void changed();

 private:
  struct Open;
  void finish(int id, std::optional<QVariant> value);

  QList<std::shared_ptr<Open>> open_;
  QHash<QString, QPointer<QObject>> live_;
  int next_ = 1;
};

// The waiting dialog of a card sale on the network card machine.
using CardWaiting = payments::CardWaiting;

// The sale summary shown after every payment: what was taken, the change, what is left, and the way on. A summary
// of a card payment that paid the bill in full closes by itself after a countdown.
class SaleSummary : public QObject {
  Q_OBJECT
  // "SALE COMPLETE" once the bill is paid; after a part payment, what is still to pay.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString headline READ headline NOTIFY changed)
  Q_PROPERTY(QString line READ line NOTIFY changed)
  Q_PROPERTY(bool paidInFull READ paidInFull CONSTANT)
  Q_PROPERTY(bool closesByItself READ closesByItself CONSTANT)
  Q_PROPERTY(bool held READ held NOTIFY changed)
  Q_PROPERTY(int countdown READ countdown NOTIFY changed)
  // "Closing in <n>…" while counting down; empty otherwise.
  Q_PROPERTY(QString closingText READ closingText NOTIFY changed)
  // Each {label, value}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool changeShown READ changeShown CONSTANT)
  Q_PROPERTY(QString changeText READ changeText CONSTANT)
  Q_PROPERTY(QString keepTipText READ keepTipText CONSTANT)
  Q_PROPERTY(QString leftText READ leftText NOTIFY changed)
  Q_PROPERTY(bool backOffered READ backOffered CONSTANT)
  Q_PROPERTY(QString mainText READ mainText CONSTANT)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)

 public:
  SaleSummary(CheckoutCore& core, double change, QObject* parent = nullptr);
  ~SaleSummary() override;

  QString title() const;
  QString headline() const;
  QString line() const;
  bool paidInFull() const { return paidInFull_; }
  bool closesByItself() const { return closesByItself_; }
  bool held() const { return held_; }
  int countdown() const { return countdown_; }
  QString closingText() const;
  QVariantList rows() const;
  bool changeShown() const { return change_ > 0.001; }
  QString changeText() const;
  QString keepTipText() const;
  QString leftText() const;
  bool backOffered() const { return paidInFull_ && !closesByItself_; }
  QString mainText() const;
  bool printing() const;
  bool done() const { return done_; }
  bool answer() const { return answer_; }
  bool counting() const { return timer_.isActive(); }
  // Waits until the summary closes; its answer.
  QCoro::Task<bool> closedAnswer();

  Q_INVOKABLE void printReceipt();
  Q_INVOKABLE void printTableBill();
  Q_INVOKABLE void email();
  Q_INVOKABLE void keepChangeAsTip();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void closeSummary();
  Q_INVOKABLE void back();

  void hold();
  void resume();

 Q_SIGNALS:
  void changed();
  void closed();

 private:
  void tick();
  void end(bool answer);
  void armCountdown();
  void whileHeld(QCoro::Task<> step);

  CheckoutCore& c_;
  double total_ = 0;
  double change_ = 0;
  bool paidInFull_ = false;
  bool closesByItself_ = false;
  bool held_ = false;
  int countdown_ = 10;
  bool done_ = false;
  bool answer_ = false;
  QTimer timer_;
  lan::OneShot<bool> shot_;
  TaskScope scope_;
};

}  // namespace tavrin::checkout
