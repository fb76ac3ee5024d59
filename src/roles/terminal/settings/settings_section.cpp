/*
 * Starts a section's detached tasks and ties the changed() signals of outside objects to its own,
 * found by name at run time.
 */
#include "roles/terminal/settings/settings_section.h"

#include "core/platform/tasks.h"

#include <QMetaMethod>

namespace tavrin {

SettingsSection::SettingsSection(SettingsContext& context, QObject* parent) : QObject(parent), ctx_(context) {}

void SettingsSection::run(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), &s().log, QStringLiteral("settings"), what);
}

void SettingsSection::follow(QObject* object) {
  if (!object) return;
  const int index = object->metaObject()->indexOfSignal("changed()");
  if (index < 0) return;
  // One signal sets off the other directly, so properties notified by changed() are read again.
  const QMetaMethod notify = metaObject()->method(metaObject()->indexOfSignal("changed()"));
  connect(object, object->metaObject()->method(index), this, notify);
}

}  // namespace tavrin
