#pragma once
// The till's objects whose own areas come later, each behind a small interface that the role app creates and the
// screens read: the in-app card-reader slot with the recovery of card payments a crash interrupted, and the bookings
// book. Until their areas land, each does the least: the recovery is never armed and the book never fetches. And
// the menu repository as the shared screen elements read it (its staff list, a member's new PIN hash, a forced
// refresh). The cash drawer is the till's own (`cash::CashDrawer`, roles/terminal/cash).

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

// The bookings book: asks `enabled` before every fetch, sends `headers`' headers, writes `staffName` into
// bookings. The home screen reads how many bookings wait.
class TillBookings : public QObject {
  Q_OBJECT
  Q_PROPERTY(int waiting READ waiting NOTIFY changedAny)

 public:
  struct Sources {
    std::function<bool()> enabled;
    std::function<QString()> staffName;
  };
  explicit TillBookings(Sources sources, QObject* parent = nullptr) : QObject(parent), s_(std::move(sources)) {}

  // Starts the reminder check and the refresh; refreshes at once (only while `enabled` says yes).
  virtual void start() { started_ = true; }
  // The cloud said the bookings changed: read them again.
  virtual void changed() { ++changes_; }
  // Turns the book to a day ("YYYY-MM-DD").
  virtual void open(const QString& day) { day_ = day; }
  virtual void dispose() { started_ = false; }
  static QString dayOf(const QDateTime& time) { return time.date().toString(Qt::ISODate); }

  virtual int waiting() const { return 0; }
  bool started() const { return started_; }
  int changes() const { return changes_; }
  const QString& day() const { return day_; }
  // Whether a fetch would go out now.
  bool mayFetch() const { return s_.enabled && s_.enabled(); }
  QString staffName() const { return s_.staffName ? s_.staffName() : QString(); }

 Q_SIGNALS:
  void changedAny();

 private:
  Sources s_;
  bool started_ = false;
  int changes_ = 0;
  QString day_;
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
