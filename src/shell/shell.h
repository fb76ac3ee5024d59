#pragma once
// How screens find the process-wide objects of the shell (QML: `Shell`): the three sessions, the role gate, the
// customer display and the root's questions, all made by the application at start-up and attached to the engine
// that shows the screens. `started` turns true when start-up shows the root view.
//
// An engine with nothing attached (a test that needs none of it) gets an empty one: every object is null.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
#include <QQuickWindow>

namespace tavrin {

class CustomerDisplay;
class DevLog;
class DeviceSession;
class ManagerSessionLink;
class RoleGate;
class RootQuestions;

class Shell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QObject* device READ device NOTIFY partsChanged)
  Q_PROPERTY(QObject* manager READ manager NOTIFY partsChanged)
  Q_PROPERTY(QObject* solin READ solin NOTIFY partsChanged)
  Q_PROPERTY(QObject* gate READ gate NOTIFY partsChanged)
  Q_PROPERTY(QObject* customerDisplay READ customerDisplay NOTIFY partsChanged)
  Q_PROPERTY(QObject* questions READ questions NOTIFY partsChanged)
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)

 public:
  struct Parts {
    DeviceSession* device = nullptr;
    ManagerSessionLink* manager = nullptr;
    // The stand-alone shop's session (`showsTill` and the account's state).
    QObject* solin = nullptr;
    RoleGate* gate = nullptr;
    CustomerDisplay* customerDisplay = nullptr;
    RootQuestions* questions = nullptr;
    DevLog* log = nullptr;
  };

  static constexpr const char* kFirstFrameMessage = "first frame of the welcome view drawn";
  static constexpr const char* kTillHomeFrameMessage = "first frame of the till's home screen drawn";

  // Not default-constructible: QML must make it through `create`, which finds the application's object.
  explicit Shell(QObject* parent);
  static Shell* create(QQmlEngine* engine, QJSEngine*);
  // Makes `shell` the engine's `Shell` (it stays the application's, and must outlive the engine's screens).
  static void attach(QQmlEngine& engine, Shell& shell);
  // The engine's attached object, or none.
  static Shell* of(QQmlEngine& engine);

  void setParts(Parts parts);
  const Parts& parts() const { return parts_; }
  // Start-up shows the root view.
  void markStarted();

  QObject* device() const;
  QObject* manager() const;
  QObject* solin() const;
  QObject* gate() const;
  QObject* customerDisplay() const;
  QObject* questions() const;
  bool started() const { return started_; }

  // The welcome view and the till's home screen tell when they are on screen; the next frame drawn in `window` is
  // logged (console and device log), once per process for each.
  Q_INVOKABLE void welcomeShown(QQuickWindow* window);
  void tillHomeShown(QQuickWindow* window);
  bool firstFrameLogged() const { return firstFrameLogged_; }

 Q_SIGNALS:
  void partsChanged();
  void startedChanged();

 private:
  Parts parts_;
  bool started_ = false;
  void logNextFrame(QQuickWindow* window, const char* message, bool& asked);

  bool welcomeAsked_ = false;
  bool tillHomeAsked_ = false;
  bool firstFrameLogged_ = false;
  QElapsedTimer sinceMade_;
};

}  // namespace tavrin
