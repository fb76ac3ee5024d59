#include "shell/shell.h"

#include "core/platform/dev_log.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "shell/role_gate.h"
#include "shell/root_questions.h"
#include "shell/side_sessions.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtDebug>

namespace tavrin {

namespace {
constexpr const char* kShellProperty = "tavrinShell";
}

Shell::Shell(QObject* parent) : QObject(parent) { sinceMade_.start(); }

Shell* Shell::of(QQmlEngine& engine) {
  return qobject_cast<Shell*>(engine.property(kShellProperty).value<QPointer<QObject>>().data());
}

Shell* Shell::create(QQmlEngine* engine, QJSEngine*) {
  if (engine) {
    if (Shell* attached = of(*engine)) {
      // The application's object; the engine must not delete it.
      QQmlEngine::setObjectOwnership(attached, QQmlEngine::CppOwnership);
      return attached;
    }
  }
  return new Shell(nullptr);
}

void Shell::attach(QQmlEngine& engine, Shell& shell) {
  engine.setProperty(kShellProperty, QVariant::fromValue(QPointer<QObject>(&shell)));
}

void Shell::setParts(Parts parts) {
  parts_ = parts;
  Q_EMIT partsChanged();
}

void Shell::markStarted() {
  if (started_) return;
  started_ = true;
  Q_EMIT startedChanged();
}

QObject* Shell::device() const { return parts_.device; }
QObject* Shell::manager() const { return parts_.manager; }
QObject* Shell::solin() const { return parts_.solin; }
QObject* Shell::gate() const { return parts_.gate; }
QObject* Shell::customerDisplay() const { return parts_.customerDisplay; }
QObject* Shell::questions() const { return parts_.questions; }

void Shell::welcomeShown(QQuickWindow* window) { logNextFrame(window, kFirstFrameMessage, welcomeAsked_); }

void Shell::tillHomeShown(QQuickWindow* window) { logNextFrame(window, kTillHomeFrameMessage, tillHomeAsked_); }

void Shell::logNextFrame(QQuickWindow* window, const char* message, bool& asked) {
  if (asked || !window) return;
  asked = true;
  // The frame that shows the screen is the first one whose scene was synchronised after the screen was made; a
  // frame already on its way when the screen appeared does not count. Both signals come from the thread that draws:
  // drawn on this one, the line is written as the frame is swapped, not after whatever work was queued meanwhile;
  // from a render thread, they are queued and arrive here in the order they were sent.
  auto synced = std::make_shared<bool>(false);
  auto logged = std::make_shared<bool>(false);
  auto connections = std::make_shared<QList<QMetaObject::Connection>>();
  *connections << connect(
      window, &QQuickWindow::beforeSynchronizing, this, [synced] { *synced = true; }, Qt::AutoConnection);
  *connections << connect(
      window, &QQuickWindow::frameSwapped, this,
      [this, synced, logged, connections, message] {
        if (!*synced || *logged) return;
        for (const auto& c : *connections) QObject::disconnect(c);
        *logged = true;
        if (message == kFirstFrameMessage) firstFrameLogged_ = true;
        const QString detail = QString::number(sinceMade_.elapsed()) + QStringLiteral(" ms after start-up began");
        // On the console too: the cold-start measurement waits for this line.
        qInfo().noquote() << QStringLiteral("tavrin: ") + QString::fromLatin1(message) + QStringLiteral(" (") +
                                 detail + QLatin1Char(')');
        if (parts_.log) parts_.log->add(QStringLiteral("app"), QString::fromLatin1(message), detail);
      },
      Qt::AutoConnection);
  window->update();
}

}  // namespace tavrin
