#pragma once
// The day stepper's rules for screens. Days travel as "YYYY-MM-DD" texts ("" means today), so that no time zone
// can move a date on its way between QML and C++.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class Clock;

class Days : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int maxDaysBack READ maxDaysBack CONSTANT)

 public:
  explicit Days(const Clock& clock, QObject* parent = nullptr);
  static Days* create(QQmlEngine* engine, QJSEngine*);

  int maxDaysBack() const;
  // Today's trading day.
  Q_INVOKABLE QString todayOf(int startHour) const;
  Q_INVOKABLE QString label(const QString& day, int startHour) const;
  // Whole days from `day` back to today ("" and unreadable days: 0).
  Q_INVOKABLE int daysBack(const QString& day, int startHour) const;
  // The calendar day before or after `day` ("": today's trading day).
  Q_INVOKABLE QString dayBefore(const QString& day, int startHour) const;
  Q_INVOKABLE QString dayAfter(const QString& day, int startHour) const;
  // What the stepper reports for a chosen day: "" for today, else the day.
  Q_INVOKABLE QString choice(const QString& day, int startHour) const;
  // The picker's days, today first and back to the earliest selectable: {"day", "label"}.
  Q_INVOKABLE QVariantList pickable(int startHour) const;

 private:
  QDate dayOf(const QString& day, int startHour) const;
  const Clock& clock_;
};

}  // namespace tavrin
