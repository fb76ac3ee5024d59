#pragma once
// What did not print at the till, told where staff stand: the receipt or bill of a sale the register printed, and
// the kitchen tickets the table store printed itself, each named with why it did not print, until it prints or
// staff put the notice away. "Print again" tries every one of them once more.
//
// The register screen shows it as a bar over the screen (PrintTroubleBar.qml): `text`, and the actions
// `printAgain()` and `dismiss()`.

#include "core/platform/task_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class DevLog;
class RegisterTables;

class PrintTroubles : public QObject {
  Q_OBJECT
  // "<what> did not print — <why>" for the newest; empty when nothing waits.
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)

 public:
  // Prints the paper again: none when it printed, else why it did not.
  using Retry = std::function<QCoro::Task<std::optional<QString>>()>;

  PrintTroubles(RegisterTables& tables, DevLog& log, QObject* parent = nullptr);
  ~PrintTroubles() override;

  // A paper that did not print: what it is ("The receipt"), why, and how to print it again.
  void add(QString what, QString why, Retry retry);
  QString text() const;
  bool printing() const { return printing_; }
  int count() const;

  Q_INVOKABLE void printAgain();
  Q_INVOKABLE void dismiss();

 Q_SIGNALS:
  void changed();

 private:
  struct Trouble {
    QString what;
    QString why;
    Retry retry;
  };
  QCoro::Task<> retryAll();

  QPointer<RegisterTables> tables_;
  DevLog& log_;
  QList<Trouble> troubles_;
  bool printing_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
