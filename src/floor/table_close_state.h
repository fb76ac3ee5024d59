#pragma once
// The table close screen's state: where a part-paid table is settled. It holds the screen's ten fields (busy, the
// notice, the split mode, the people, the people whose share was taken, the ledger's payments, paid figure, served-by
// names and lines, and whether the ledger is still being read), works the figures out from the tab as the store
// shows it now, and runs the actions: voiding a payment, printing the bill (printed_bill.cpp), closing the table
// settled or still owing with a reason, or leaving with how the rest is to be paid, which the bill takes through
// the checkout.

#include "floor/close_rules.h"
#include "floor/floor_screen.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin::floorplan {

class TableCloseScreenState : public FloorScreen {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
  Q_PROPERTY(QString splitMode READ splitModeText NOTIFY changed)
  Q_PROPERTY(int people READ people NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString servedBy READ servedBy NOTIFY changed)
  Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
  Q_PROPERTY(QVariantList docket READ docket NOTIFY changed)
  Q_PROPERTY(QVariantList ledgerRows READ ledgerRows NOTIFY changed)
  Q_PROPERTY(QVariantList shares READ shares NOTIFY changed)
  Q_PROPERTY(QVariantMap figures READ figuresView NOTIFY changed)

 public:
  TableCloseScreenState(FloorServices services, TableTab tab, QObject* parent = nullptr);
  ~TableCloseScreenState() override;

  bool busy() const { return busy_; }
  const std::optional<QString>& notice() const { return notice_; }
  QString noticeText() const { return notice_.value_or(QString()); }
  const std::optional<QString>& splitMode() const { return splitMode_; }
  QString splitModeText() const { return splitMode_.value_or(QString()); }
  int people() const { return people_; }
  const QSet<int>& takenPeople() const { return taken_; }
  const Ledger& ledger() const { return ledger_; }
  bool loading() const { return loading_; }
  QString servedBy() const { return ledger_.servedBy; }

  // The tab as the store shows it now (else the one the screen was opened for) and the figures of it.
  TableTab currentTab() const;
  CloseFigures closeFigures() const;

  QVariantMap header() const;
  QVariantList docket() const;
  QVariantList ledgerRows() const;
  QVariantList shares() const;
  QVariantMap figuresView() const;

  // --- what the screen starts -----------------------------------------------------------------------------------
  Q_INVOKABLE void back() { answerWith(std::nullopt); }
  Q_INVOKABLE void tender(const QString& way);  // "cash" or "card"
  Q_INVOKABLE void addPayment();
  Q_INVOKABLE void chooseSplit(const QString& mode);  // "equal" or "item"
  Q_INVOKABLE void backToLedger();
  Q_INVOKABLE void setPeople(int count);
  Q_INVOKABLE void take(int person);
  Q_INVOKABLE void printBill();
  Q_INVOKABLE void close();
  Q_INVOKABLE void voidPayment(int index);

  // --- the same, awaited ----------------------------------------------------------------------------------------
  QCoro::Task<> loadLedger();
  QCoro::Task<> closeNow();
  QCoro::Task<> voidNow(int index);
  QCoro::Task<> printBillNow();
  // The reason dialog: the text typed, trimmed; none when it is empty or the dialog was left.
  QCoro::Task<std::optional<QString>> askReason(QString title, QString prompt);
  // The bill laid out by the shop's ticket design for this device; none without a design, or an empty one.
  std::optional<Receipt> billFromDesign(const TableTab& tab, const QString& servedBy, const PrintedBillAmounts& amounts);
  // The bill PRINT BILL prints: the design's, else the built-in one. Throws what the builders throw.
  Receipt billReceipt();
  void dispose() override;

 Q_SIGNALS:
  void changed();
  // The screen goes with its answer: "add-payment", "cash", "card", "equal", or nothing.
  void leave(const QVariant& answer);

 private:
  void answerWith(const std::optional<QString>& answer);
  void setNotice(std::optional<QString> text);
  QString m(double amount) const;

  TableTab tab_;
  // The tab as the store last showed it; let go whenever the store changes.
  mutable std::optional<TableTab> current_;
  bool busy_ = false;
  std::optional<QString> notice_;
  std::optional<QString> splitMode_;
  int people_ = 2;
  QSet<int> taken_;
  Ledger ledger_;
  bool loading_ = true;
  bool answered_ = false;
};

}  // namespace tavrin::floorplan
