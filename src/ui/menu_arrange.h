#pragma once
// Menu arranging: a manager unlocks the menu, staff drag tiles onto each other, and "Lock and save" sends the new
// orders of the categories and of the products within a category to the cloud, which then serves the menu in that
// order to every device. While unlocked the sales screen does not sell. Nothing of this is kept across restarts.
//
// Sections: "__categories__" (the category ids), a category's id (its product ids), "" (products shown without a
// category).

#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class DevLog;
class HttpClient;
class SessionView;

class MenuArrange : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  // Bumped on every change, so that bindings that call `orderOf` re-run.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  static constexpr const char* kCategories = "__categories__";
  static constexpr int kTimeoutMs = 15000;

  MenuArrange(DevLog& log, HttpClient& http, SessionView& session, QObject* parent = nullptr);
  static MenuArrange* create(QQmlEngine* engine, QJSEngine*);

  bool active() const { return active_; }
  bool dirty() const { return !pending_.empty(); }
  int revision() const { return revision_; }
  const std::vector<std::pair<QString, QStringList>>& pending() const { return pending_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE QStringList orderOf(const QString& section, const QStringList& ids) const;
  Q_INVOKABLE void move(const QString& section, const QStringList& ids, int from, int to);
  // Sends the pending orders, categories first, then each product section; none when all were accepted (the menu
  // is then locked again), else the text for the screen. Never throws.
  QCoro::Task<std::optional<QString>> save(std::optional<QString> deviceToken);

 Q_SIGNALS:
  void changed();

 private:
  const QStringList* pendingOf(const QString& section) const;
  QCoro::Task<std::optional<QString>> post(QString path, QStringList order, QString token);
  void notify();

  DevLog& log_;
  HttpClient& http_;
  SessionView& session_;
  bool active_ = false;
  std::vector<std::pair<QString, QStringList>> pending_;  // in the order sections were first moved
  int revision_ = 0;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

// The bar's save while the menu is unlocked: busy while it runs, the refusal's text after. It takes the device
// token from the session and, on success, refreshes the menu repository of the screen tree it sits in.
class ArrangeSaver : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
  // The item whose screen tree holds the menu repository (the bar).
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)

 public:
  explicit ArrangeSaver(QObject* parent = nullptr);
  bool busy() const { return busy_; }
  QString error() const { return error_.value_or(QString()); }
  bool hasError() const { return error_.has_value(); }
  QObject* host() const { return host_; }
  void setHost(QObject* host);

  Q_INVOKABLE void save();
  // "Cancel": clears the error and locks without saving.
  Q_INVOKABLE void cancel();
  // Clears the error.
  Q_INVOKABLE void forget();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> run();

  bool busy_ = false;
  std::optional<QString> error_;
  QPointer<QObject> host_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
