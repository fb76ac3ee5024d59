#pragma once
// The booking screens' questions and notices answered on screen, each over the page item that asks: the shared
// confirmation dialog (save anyway, a harmful step, giving a reward), this module's table and clock pickers, and its
// notice. A question whose page has gone answers nothing. Each call keeps what it needs in its own frame.

#include "roles/terminal/bookings/booking_links.h"

#include <QPointer>
#include <QQuickItem>

namespace tavrin::bookings {

class QmlBookingAsks : public BookingAsks {
 public:
  explicit QmlBookingAsks(QQuickItem* screen) : screen_(screen) {}

  QCoro::Task<bool> askAnyway(QString message) override;
  QCoro::Task<bool> sure(QString question, QString text, QString confirm) override;
  QCoro::Task<std::optional<QStringList>> pickTables(TablesOffer offer) override;
  QCoro::Task<std::optional<ClockChoice>> pickClock(ClockChoice start) override;
  QCoro::Task<bool> giveReward(QString text) override;
  void notice(QString text, bool error, int ms) override;

 private:
  QPointer<QQuickItem> screen_;
};

// The table picker's tiles for an offer: {"number", "sub" ("Kept", "4 seats" or ""), "kept"}.
QVariantList tableTiles(const TablesOffer& offer);

}  // namespace tavrin::bookings
