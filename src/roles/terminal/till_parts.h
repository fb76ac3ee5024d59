#pragma once
// The till's objects behind a small interface that the role app creates and the screens read: the in-app
// card-reader slot with the recovery of card payments a crash interrupted (never armed by default), and the menu
// repository as the shared screen elements read it (its staff list, a member's new PIN hash, a forced refresh). The
// cash drawer is the till's own (`cash::CashDrawer`, roles/terminal/cash), and so is the bookings book
// (`bookings::ReservationsState`, roles/terminal/bookings).

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "ui/screen_links.h"

#include <QDateTime>
#include <QObject>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavrin {

class MenuRepo;

// The in-app card-reader slot and the recovery of interrupted card payments (the application hands the till one
// over the payments' `PaymentGateway` and `PendingRecovery`; by default nothing is recovered).
class TillCardSlot : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Arms the recovery 12 s later (each run arms the next while payments stay open); cancels an armed one first.
  virtual void startRecovery() {}
  virtual void stopRecovery() {}
};

// The menu repository as the shared screen elements find it in the till's screen tree ("menuRepo").
class MenuRepoForScreens : public MenuRepoLink {
  Q_OBJECT

 public:
  explicit MenuRepoForScreens(MenuRepo& repo, QObject* parent = nullptr);
  QList<StaffMember> staff() const override;
  void setPinHash(const QString& staffId, std::optional<QString> hash) override;
  QCoro::Task<> forceRefresh() override;

 private:
  QPointer<MenuRepo> repo_;
};

}  // namespace tavrin
