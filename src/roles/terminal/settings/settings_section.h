#pragma once
// What each section of the till settings shares: its screen's context, one `changed` signal for everything it
// shows, and the objects it follows (a change of any of them is a change of the section).

#include "core/platform/task_scope.h"
#include "roles/terminal/settings/settings_context.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace tavrin {

class SettingsSection : public QObject {
  Q_OBJECT

 public:
  explicit SettingsSection(SettingsContext& context, QObject* parent = nullptr);

  SettingsContext& context() const { return ctx_; }

 Q_SIGNALS:
  void changed();

 protected:
  const SettingsServices& s() const { return ctx_.s(); }
  // Runs a task nobody awaits; what it throws goes to the device log.
  void run(QCoro::Task<> task, const QString& what);
  // The section changes whenever `object` says `changed()` (an object without that signal is ignored).
  void follow(QObject* object);

  SettingsContext& ctx_;
  // What its tasks (and those of the classes made on it) wait through; the last member, so that it closes first.
  TaskScope scope_;
};

}  // namespace tavrin
