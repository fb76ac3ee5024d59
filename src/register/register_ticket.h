#pragma once
// The ticket and everything chosen for it. Every change goes through `change`: ignored once the screen has gone,
// it bumps the revision and keeps the draft again when the ticket's signature changed (`editCart` keeps it in any
// case), so that a ticket somebody started is never lost: it lives in the table store's drafts until it is sent,
// charged, held or emptied. Lines left over from before a restart are offered back once per key ("Unfinished
// round"); the customer display follows the ticket.

#include "core/platform/task_scope.h"
#include "register/register_core.h"
#include "register/rules/picker_rules.h"
#include "register/rules/tap_rules.h"

#include <QList>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tavrin {

class OptionPickerState;

class RegisterTicket {
 public:
  explicit RegisterTicket(RegisterCore& core);

  // The start: serve mode, fast mode, the draft of the key and, after the first frame, the left-over question.
  void start();
  // The screen goes: the ticket is kept as the key's draft (an empty one removes it).
  void dispose();

  // --- the one way the state changes -----------------------------------------------------------------------------
  void change(const std::function<void()>& step);
  void editCart(const std::function<void()>& step);
  void parkDraft();
  QString cartSig() const;
  double cartTotal() const;

  // --- taps and lines --------------------------------------------------------------------------------------------
  // Whether fast mode is in force for a tap.
  bool fastInForce() const;
  void setFastMode(bool on);
  QCoro::Task<> add(MenuItem item);
  QCoro::Task<std::optional<PosLine>> showPicker(reg::PickerInputs inputs);
  QCoro::Task<> editLine(int index);
  // Plus (+1) or minus (−1) on a line; minus on a line of one removes it.
  void step(int index, int delta);
  void clear();

  // --- serve mode, table and person -----------------------------------------------------------------------------
  void setServeMode(bool eatIn);
  QCoro::Task<> pickEatInTable();
  void setSeat(int seat);
  void nextPerson();
  int guests() const;
  void setPickupTime(std::optional<QTime> time);
  void setWithService(bool on);

  // --- allergies -------------------------------------------------------------------------------------------------
  QStringList activeAllergens() const;
  QStringList seatAllergens(int seat) const;
  QCoro::Task<> pickCounterAllergens();
  // The current person's, or at the shared seat the whole table's.
  QCoro::Task<> pickAllergens();
  QCoro::Task<QStringList> popupAllergens();
  QCoro::Task<QStringList> popupLineAllergens(QStringList current);
  void clearCounterAllergens();

  // --- left-over lines -------------------------------------------------------------------------------------------
  void recoveredLater();
  QCoro::Task<> offerRecovered();

 private:
  QCoro::Task<> askRecovered();
  QCoro::Task<> allergySheet(QString title, std::function<bool(const QString&)> selected,
                             std::function<void(const QString&)> toggle);
  void tellCustomerSoon();
  void tellCustomer();
  bool refuseWhilePaid() const;

  RegisterCore& c_;
  bool tellPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the plain callbacks handed to sheets and timers
  TaskScope scope_;
};

}  // namespace tavrin
