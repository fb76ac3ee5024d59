#pragma once
// The state of one set-up page (QML: `SetupScreenState`): the pairing code typed on the keypad, whether a set-up
// runs, the last failure, and which of the two views is wanted. The page gives it the device session, the
// manager session and the root's questions.
//
// A pairing asks the "Branch master?" question through the root, so that it stays answerable while the role
// gate replaces this page with the new role app; the answer reaches the device session either way.

#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin {

class DeviceSession;
class ManagerSessionLink;
class RootQuestions;

class SetupScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(QObject* manager READ managerObject WRITE setManager NOTIFY changed)
  Q_PROPERTY(QObject* questions READ questionsObject WRITE setQuestions NOTIFY changed)
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool pairingWanted READ pairingWanted NOTIFY changed)
  Q_PROPERTY(bool paired READ paired NOTIFY changed)
  // The pairing view is shown (paired, or asked for from the welcome view).
  Q_PROPERTY(bool pairingView READ pairingView NOTIFY changed)
  // The cloud's address as the server dialog shows it.
  Q_PROPERTY(QString cloudBase READ cloudBase NOTIFY changed)

 public:
  static constexpr int kMaxDigits = 12;

  explicit SetupScreenState(QObject* parent = nullptr);
  ~SetupScreenState() override;

  QObject* sessionObject() const;
  void setSession(QObject* session);
  QObject* managerObject() const;
  void setManager(QObject* manager);
  QObject* questionsObject() const;
  void setQuestions(QObject* questions);

  const QString& code() const { return code_; }
  bool busy() const { return busy_; }
  const QString& error() const { return error_; }
  bool pairingWanted() const { return pairingWanted_; }
  bool paired() const;
  bool pairingView() const { return paired() || pairingWanted_; }

  // The keypad.
  Q_INVOKABLE void digit(const QString& d);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();

  // Switches between the welcome view and the pairing view; clears the code and the error.
  Q_INVOKABLE void showPairing(bool on);
  // Pairs with the typed code (or a device token). `finished` follows a success.
  Q_INVOKABLE void pair();
  // Sets the device up as a mobile till with the signed-in manager. `finished` follows a success.
  Q_INVOKABLE void enrolMobileTill();
  // The manager's sign-in is held (`ManagerSession`).
  Q_INVOKABLE bool managerSignedIn() const;
  QString cloudBase() const;
  // Saves a typed server address (the session normalises it).
  Q_INVOKABLE void saveServer(const QString& text);

  // A failure's message as the screen shows it: without a leading "Exception: ".
  static QString screenText(const QString& message);

 Q_SIGNALS:
  void changed();
  void sessionChanged();
  // A pairing or mobile-till set-up succeeded: a page opened on top of another closes itself.
  void finished();

 private:
  QCoro::Task<> runPair(QPointer<DeviceSession> session, QPointer<RootQuestions> questions, QString code);
  QCoro::Task<> runEnrol(QPointer<DeviceSession> session, QPointer<ManagerSessionLink> manager);
  void failed(const QString& message);

  QPointer<DeviceSession> session_;
  QPointer<ManagerSessionLink> manager_;
  QPointer<RootQuestions> questions_;
  QString code_;
  bool busy_ = false;
  QString error_;
  bool pairingWanted_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
