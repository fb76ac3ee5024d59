#pragma once
// The Cold tab's state: the shop's fridge and freezer sensors as the sensor service reports them through the
// device API, read when the tab opens, every five minutes while it is open, and on its refresh button. It only
// reads: nothing is written and nothing is logged.
//
// Reads may overlap (a refresh while one runs starts another): each carries a number, and only the answer of the
// latest read started is taken, so an older answer that arrives late never replaces a newer one. A failed read
// keeps the sensors on screen. One per till, made with the tab's screen; the screen says when it opens and goes.

#include "core/platform/task_scope.h"
#include "roles/terminal/diagnostics/cold_rules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class ColdSensorModel;
class TillDiagnostics;

class ColdChecksState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(bool configured READ configured NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // What the body shows: "waiting", "noKey", "error" or "tiles".
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(QString readAgo READ readAgo NOTIFY changed)
  Q_PROPERTY(QString banner READ banner NOTIFY changed)
  Q_PROPERTY(bool allFine READ allFine NOTIFY changed)
  Q_PROPERTY(QObject* sensors READ sensorsObject CONSTANT)

 public:
  explicit ColdChecksState(TillDiagnostics& till, QObject* parent = nullptr);
  ~ColdChecksState() override;

  bool waiting() const { return waiting_; }
  bool configured() const { return configured_; }
  QString error() const { return error_.value_or(QString()); }
  QString view() const;
  // "read " and the age of the last good read; empty before one.
  QString readAgo() const;
  QString banner() const;
  bool allFine() const;
  ColdSensorModel& sensors() const { return *model_; }
  QObject* sensorsObject() const;
  const std::optional<QDateTime>& readAt() const { return readAt_; }

  // The tab's screen is shown: the first read, and the five-minute reads from now on.
  Q_INVOKABLE void opened();
  // The tab's screen went: no more reads, and reads under way change nothing.
  Q_INVOKABLE void closed();
  bool isOpen() const { return open_; }
  // One read (the refresh button).
  Q_INVOKABLE void load();
  QCoro::Task<> loadNow();

 Q_SIGNALS:
  void changed();

 private:
  void fail(int serial, const QString& text);

  QPointer<TillDiagnostics> till_;
  ColdSensorModel* model_ = nullptr;
  QTimer every_;
  QTimer ages_;
  bool open_ = false;
  int opening_ = 0;  // bumped at each opening and closing: reads of an earlier opening change nothing
  int serial_ = 0;   // the latest read started
  bool waiting_ = true;
  bool configured_ = true;
  std::optional<QString> error_;
  std::optional<QDateTime> readAt_;
  TaskScope scope_;  // last: the reads wait through it
};

}  // namespace tavrin
