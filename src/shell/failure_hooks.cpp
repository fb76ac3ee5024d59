#include "shell/failure_hooks.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "shell/launch_links.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>
#include <QtDebug>
#include <exception>

namespace tavrin {

namespace {

// Where an engine error stands, as the one line of its stack.
std::optional<QString> whereOf(const QQmlError& e) {
  if (!e.url().isValid() && e.line() <= 0) return std::nullopt;
  QString at = e.url().toString();
  if (e.line() > 0) at += QLatin1Char(':') + QString::number(e.line());
  if (e.column() > 0) at += QLatin1Char(':') + QString::number(e.column());
  return at;
}

}  // namespace

FailureHooks::FailureHooks(const Clock& clock, QObject* parent) : QObject(parent), record_(clock) {}

void FailureHooks::watch(QQmlEngine& engine) {
  // Qt keeps printing each error through the message handler that was installed before; the hook only adds.
  connect(&engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
    for (const QQmlError& e : errors) screenFailed(e.description(), whereOf(e));
  });
}

void FailureHooks::screenFailed(const QString& error, const std::optional<QString>& stack) {
  tell(QStringLiteral("a screen failed to draw: ") + error, error, stack, kDrawKind);
}

void FailureHooks::escaped(const QString& error, const std::optional<QString>& stack) {
  tell(QStringLiteral("an error escaped: ") + error, error, stack, kZoneKind);
}

std::optional<QString> FailureHooks::detailOf(const std::optional<QString>& stack) {
  if (!stack) return std::nullopt;
  QStringList lines = stack->split(QLatin1Char('\n'));
  if (lines.size() > 6) lines = lines.mid(0, 6);
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return lines.join(QStringLiteral(" | "));
}

void FailureHooks::tell(const QString& message, const QString& error, const std::optional<QString>& stack,
                        const char* kind) {
  // The hooks never throw. A report that cannot be sent is told in the log; a log that cannot take the line leaves
  // it on the console.
  try {
    if (!record_.isNews(error, stack)) return;
    if (log_) {
      log_->add(QStringLiteral("app"), message, detailOf(stack), LogLevel::error);
    } else {
      qWarning().noquote() << message;
    }
  } catch (...) {
    qWarning().noquote() << message;
  }
  if (!report_) return;
  try {
    report_->report(error, QString::fromLatin1(kind), stack);
  } catch (const std::exception& e) {
    if (log_) log_->addLimited(QStringLiteral("app"), QStringLiteral("a failure could not be reported"),
                               QString::fromUtf8(e.what()));
  } catch (...) {
    if (log_) log_->addLimited(QStringLiteral("app"), QStringLiteral("a failure could not be reported"));
  }
}

void runCaught(QCoro::Task<> task, QPointer<FailureHooks> hooks) {
  runDetached(std::move(task), [hooks = std::move(hooks)](const QString& failure) {
    if (hooks) hooks->escaped(failure);
  });
}

}  // namespace tavrin
