/*
 * Gives QML the day rules with days as text, reading the current time from the injected clock.
 * Incoming text is parsed as an ISO date; what does not parse stands for the current trading day,
 * and results go back as day keys. The starting hour comes with each call, so no setting is stored
 * here.
 */
#include "ui/days_qml.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "ui/day_rules.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>
#include <QVariantMap>

namespace tavrin {

Days::Days(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

Days* Days::create(QQmlEngine* engine, QJSEngine*) { return new Days(qml_services::elementsOf(*engine).clock()); }

int Days::maxDaysBack() const { return day_rules::kMaxDaysBack; }

// The shared fallback for distance and stepping: empty or unreadable text becomes today's trading
// day, so its distance is 0.
QDate Days::dayOf(const QString& day, int startHour) const {
  const QDate d = QDate::fromString(day, Qt::ISODate);
  return d.isValid() ? d : day_rules::todayOf(clock_.now(), startHour);
}

QString Days::todayOf(int startHour) const {
  return trading_day::keyOf(day_rules::todayOf(clock_.now(), startHour));
}

QString Days::label(const QString& day, int startHour) const {
  const QDate d = QDate::fromString(day, Qt::ISODate);
  return day_rules::label(d.isValid() ? std::optional<QDate>(d) : std::nullopt, clock_.now(), startHour);
}

int Days::daysBack(const QString& day, int startHour) const {
  return day_rules::daysBack(dayOf(day, startHour), day_rules::todayOf(clock_.now(), startHour));
}

QString Days::dayBefore(const QString& day, int startHour) const {
  // Calendar arithmetic crosses month ends: the day before 2024-03-01 is 2024-02-29. No limit is
  // applied here.
  return trading_day::keyOf(dayOf(day, startHour).addDays(-1));
}

QString Days::dayAfter(const QString& day, int startHour) const {
  return trading_day::keyOf(dayOf(day, startHour).addDays(1));
}

QString Days::choice(const QString& day, int startHour) const {
  const QDate d = QDate::fromString(day, Qt::ISODate);
  // Unreadable text also reports as today, the empty choice.
  if (!d.isValid() || d == day_rules::todayOf(clock_.now(), startHour)) return {};
  return trading_day::keyOf(d);
}

QVariantList Days::pickable(int startHour) const {
  // Read once, so every entry and label is measured from the same moment even if the trading day
  // turns during the loop.
  const QDateTime now = clock_.now();
  const QDate today = day_rules::todayOf(now, startHour);
  QVariantList out;
  // Both ends are included: 0 to 31 back makes 32 entries.
  for (int back = 0; back <= day_rules::kMaxDaysBack; ++back) {
    const QDate d = today.addDays(-back);
    out << QVariantMap{{QStringLiteral("day"), trading_day::keyOf(d)},
                       {QStringLiteral("label"), day_rules::label(d, now, startHour)}};
  }
  return out;
}

}  // namespace tavrin
