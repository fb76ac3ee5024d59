#pragma once
// The manager sign-in screen's state (QML: `ManagerLoginState`): the two texts typed, whether a sign-in runs, the
// last failure and, after a login that works at several branches, the branch choice.

#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ManagerSession;

class ManagerLoginState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* session READ sessionObject WRITE setSessionObject NOTIFY changed)
  Q_PROPERTY(QString email MEMBER email_ NOTIFY changed)
  Q_PROPERTY(QString password MEMBER password_ NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // {name, subdomain} per branch of the last login that works at several; shown instead of the form.
  Q_PROPERTY(QVariantList branches READ branches NOTIFY changed)
  Q_PROPERTY(bool choosingBranch READ choosingBranch NOTIFY changed)

 public:
  explicit ManagerLoginState(QObject* parent = nullptr);

  QObject* sessionObject() const;
  void setSessionObject(QObject* session);
  void setSession(ManagerSession* session);

  bool busy() const { return busy_; }
  const QString& error() const { return error_; }
  const QVariantList& branches() const { return branches_; }
  bool choosingBranch() const { return choosing_; }
  void setTexts(const QString& email, const QString& password);

  // Signs in with the form (ignored while busy).
  Q_INVOKABLE void submit();
  // Signs in again at the branch in that place of the choice (ignored while busy).
  Q_INVOKABLE void pickBranch(int index);
  // Back from the branch choice to the form.
  Q_INVOKABLE void back();

 Q_SIGNALS:
  void changed();
  // The manager is signed in: the screen closes.
  void signedIn();

 private:
  void start(std::optional<QString> subdomain);
  QCoro::Task<> run(QPointer<ManagerSession> session, QString email, QString password,
                    std::optional<QString> subdomain);

  QPointer<ManagerSession> session_;
  QString email_;
  QString password_;
  bool busy_ = false;
  QString error_;
  QVariantList branches_;
  bool choosing_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
