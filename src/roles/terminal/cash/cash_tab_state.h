#pragma once
// The Cash tab's state: the drawer as the tab shows it (what should be in it, the figures, the shift's movements)
// and what the tab does with it (start a shift, pay out, pay in, drop to the safe, open without a sale, print a
// reading, count and close with the Z slip). The dialogs are the screen's; every amount they return is read here
// again, strictly. One per till, made with the tab's screen and kept while the till runs.

#include "core/platform/task_scope.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "printing/receipt.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tavrin {

class DevLog;
class StationPrinters;

namespace cash {

struct CashTabServices {
  CashDrawer& drawer;
  DevLog& log;
  StationPrinters* printers = nullptr;  // none: nothing prints and no drawer opens
  std::function<QString()> currency{};    // the shop's currency code
  std::function<QString()> shopName{};    // the branch name on the slips
  std::function<QString()> tillName{};    // this device's name on the slips
  std::function<QString()> staffName{};   // who is signed in at the till; empty for nobody
};

class CashTabState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool open READ open NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString amountPrefix READ amountPrefix NOTIFY changed)
  Q_PROPERTY(QString expected READ expectedText NOTIFY changed)
  Q_PROPERTY(QString openedLine READ openedLine NOTIFY changed)
  Q_PROPERTY(QVariantList figures READ figures NOTIFY changed)
  Q_PROPERTY(QVariantList shift READ shift NOTIFY changed)

 public:
  static constexpr int kShiftRows = 30;

  explicit CashTabState(CashTabServices services, QObject* parent = nullptr);

  bool open() const;
  QString currency() const;
  QString amountPrefix() const;
  QString expectedText() const { return expected_; }
  QString openedLine() const { return openedLine_; }
  const QVariantList& figures() const { return figures_; }
  const QVariantList& shift() const { return shift_; }

  Q_INVOKABLE QString amountProblem(const QString& text) const;
  Q_INVOKABLE QString reasonProblem(const QString& text, bool needed) const;
  // The count's question for a typed amount: {"title", "text"}; empty when the text is no amount.
  Q_INVOKABLE QVariantMap countQuestion(const QString& amountText) const;

  // The screen's actions; each reads the typed amount again and does nothing with one that is no amount.
  Q_INVOKABLE void startShift(const QString& amountText);
  // `kind`: "payout", "payin" or "drop".
  Q_INVOKABLE void movement(const QString& kind, const QString& amountText, const QString& note);
  Q_INVOKABLE void noSale(const QString& reason);
  Q_INVOKABLE void closeDrawer(const QString& amountText, const QString& note);
  Q_INVOKABLE void printReading();

  // The same, awaited (the screen's actions run these).
  QCoro::Task<> startShiftNow(QString amountText);
  QCoro::Task<> movementNow(QString kind, QString amountText, QString note);
  QCoro::Task<> noSaleNow(QString reason);
  QCoro::Task<> closeNow(QString amountText, QString note);
  QCoro::Task<> printReadingNow();

  // Builds what the tab shows again (the drawer or the shop's currency changed).
  void refresh();

 Q_SIGNALS:
  void changed();
  // A short message for the screen: "Printed", a print that failed, a drawer that did not open.
  void notice(const QString& text);

 private:
  QCoro::Task<> print(Receipt receipt, QString what);
  void run(QCoro::Task<> task, const QString& what);

  CashTabServices s_;
  QPointer<CashDrawer> drawer_;
  QString expected_;
  QString openedLine_;
  QVariantList figures_;
  QVariantList shift_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace cash
}  // namespace tavrin
