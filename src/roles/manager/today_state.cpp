/*
 * Fetches the orders, reduces them to a single TodayFigures value and formats the screen's texts
 * from it on demand, so all figures and rows come from the same answer.
 */
#include "roles/manager/today_state.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "roles/manager/manager_session.h"

namespace tavrin {

TodayState::TodayState(QObject* parent) : ManagerView(parent) {}

QString TodayState::revenue() const { return format::money(figures_.revenue, figures_.currency); }
QString TodayState::average() const { return format::money(figures_.average, figures_.currency); }

QVariantList TodayState::rows() const {
  QVariantList out;
  for (const auto& r : figures_.rows) out << r.toMap();
  return out;
}

QCoro::Task<> TodayState::fetch() {
  const QDate today = api().clock().now().date();
  // The date and currency are fixed before the request and captured by value, so the reader does
  // not touch this object when it runs later.
  std::function<manager_rules::TodayFigures(const Json&)> read = [today, currency = currency()](const Json& answer) {
    return manager_rules::todayOf(answer, today, currency, kRows);
  };
  const QString path = QStringLiteral("/api/staff/orders");
  const QString unreadable = QStringLiteral("The orders could not be read.");
  manager_rules::TodayFigures figures = co_await scope_(api().getRead(path, std::move(read), unreadable));
  figures_ = std::move(figures);
}

}  // namespace tavrin
