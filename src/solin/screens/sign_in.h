#pragma once
// Signing an existing stand-alone shop in on this device (QML: `SolinSignInState` under `SolinSignInScreen`), and
// setting a new password with a code sent by e-mail (`SolinResetState` under `SolinResetPasswordScreen`). After a
// sign-in the restore screen follows when the account's shop on this device is still empty, else the ready
// screen. A sign-in whose answer arrives after its screen has gone still signs the session in; nothing else of a
// late answer touches anything.

#include "core/platform/task_scope.h"
#include "solin/solin_api.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin {

class SolinLink;

class SolinSignInState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString email MEMBER email_ NOTIFY changed)
  Q_PROPERTY(QString password MEMBER password_ NOTIFY changed)
  Q_PROPERTY(bool passwordShown MEMBER passwordShown_ NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)

 public:
  explicit SolinSignInState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;
  void setLink(SolinLink* link) { link_ = link; }

  bool busy() const { return busy_; }
  const QString& error() const { return error_; }
  const QString& notice() const { return notice_; }

  Q_INVOKABLE void signIn();
  // The reset screen closed with a changed password.
  Q_INVOKABLE void passwordChanged();

 Q_SIGNALS:
  void changed();
  // The account's shop on this device is empty: the restore screen opens.
  void restoreRequested();
  // The ready screen opens with these rows.
  void readyRequested(const QVariantList& rows);

 private:
  static QCoro::Task<> run(SolinSignInState* self, QPointer<SolinLink> link, SolinApi api, QString email,
                           QString password, QString deviceId);

  QPointer<SolinLink> link_;
  QString email_, password_;
  bool passwordShown_ = false;
  bool busy_ = false;
  QString error_, notice_;
  TaskScope scope_;
};

class SolinResetState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString email MEMBER email_ NOTIFY changed)
  Q_PROPERTY(QString code MEMBER code_ NOTIFY changed)
  Q_PROPERTY(QString newPassword MEMBER newPassword_ NOTIFY changed)
  Q_PROPERTY(bool passwordShown MEMBER passwordShown_ NOTIFY changed)
  // A reset id is held (it may be empty): the code stage.
  Q_PROPERTY(bool codeStage READ codeStage NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  explicit SolinResetState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;
  void setLink(SolinLink* link) { link_ = link; }

  bool codeStage() const { return resetId_.has_value(); }
  bool busy() const { return busy_; }
  const QString& error() const { return error_; }
  const std::optional<QString>& resetId() const { return resetId_; }

  // "Send code" and "Send the code again".
  Q_INVOKABLE void start();
  // "Change password".
  Q_INVOKABLE void finish();
  // Back: from the code stage to the e-mail stage, from there out of the screen.
  Q_INVOKABLE void back();

 Q_SIGNALS:
  void changed();
  // The password was changed: the screen closes with true.
  void done();
  void closeRequested();

 private:
  static QCoro::Task<> runStart(SolinResetState* self, SolinApi api, QString email);
  static QCoro::Task<> runFinish(SolinResetState* self, SolinApi api, QString resetId, QString code,
                                 QString password);

  QPointer<SolinLink> link_;
  QString email_, code_, newPassword_;
  bool passwordShown_ = false;
  std::optional<QString> resetId_;
  bool busy_ = false;
  QString error_;
  TaskScope scope_;
};

}  // namespace tavrin
