#pragma once
// What the settings screen, the floor editor and the people screen share: each gets the till's and the
// application's objects once, asks its questions over its own screen, and shows its own notices.
//
// In QML the settings screen names the till (`app`) and the shell (`shell`, the `Shell` singleton); the screens it
// opens name the settings screen (`settings`) and borrow what it gathered. Either way `screen` is the page item the
// questions open over. Tests hand in the services and a scripted set of questions instead (`attach`).

#include "core/platform/task_scope.h"
#include "roles/terminal/settings/settings_context.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrin {

class QmlSettingsAsks;
class TerminalRoleApp;

class SettingsPageState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY attached)
  Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY attached)
  Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY attached)
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY attached)
  Q_PROPERTY(bool ready READ ready NOTIFY attached)

 public:
  explicit SettingsPageState(QObject* parent = nullptr);
  ~SettingsPageState() override;

  QObject* app() const { return app_; }
  void setApp(QObject* app);
  QObject* shell() const { return shell_; }
  void setShell(QObject* shell);
  QObject* settings() const { return settings_; }
  void setSettings(QObject* settings);
  QQuickItem* screen() const { return screen_; }
  void setScreen(QQuickItem* screen);
  bool ready() const { return context_ != nullptr; }

  // Takes the services and the questions (tests; QML attaches when the page is complete).
  void attach(SettingsServicesPtr services, SettingsAsks* asks);
  SettingsContext* context() const { return context_; }
  SettingsServicesPtr services() const;

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void attached();
  void notice(const QString& text, int ms, bool error);

 protected:
  // Builds what the page shows once its context is there.
  virtual void onAttached() {}

 private:
  void attachFromQml();

  QPointer<QObject> app_;
  QPointer<QObject> shell_;
  QPointer<QObject> settings_;
  QPointer<QQuickItem> screen_;
  bool complete_ = false;
  std::unique_ptr<QmlSettingsAsks> qmlAsks_;
  SettingsContext* context_ = nullptr;

 protected:
  // What its tasks (and those of the classes made on it) wait through; the last member, so that it closes first.
  TaskScope scope_;
};

// The services of the settings of `app` (the till) over what the engine that shows them holds.
SettingsServicesPtr settingsServicesOf(TerminalRoleApp& app, QObject* shell, QQmlEngine& engine);

}  // namespace tavrin
