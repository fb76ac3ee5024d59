/*
 * Puts a barrier around coroutines that stops their exceptions. The `runDetached` overloads fold
 * their arguments into one function taking a `const std::exception*` and pass it with the task to
 * `detached`, which awaits the task and sorts how it ended, while `tell` guards the report itself.
 * `keepingFailure` goes the other way and stores the exception in a `KeptFailure`, whose `text`
 * turns it into words on demand.
 */
#include "core/platform/tasks.h"

#include <QtDebug>

namespace tavrin {

namespace {

using Report = std::function<void(const std::exception* failure)>;

// Reports without letting anything of the report out either.
void tell(const Report& report, const std::exception* failure) {
  try {
    report(failure);
  } catch (...) {
    qWarning("a background step failed, and so did its report");
  }
}

// Task and report come by value so that they live in the coroutine's own frame: the caller may
// return before the task ends.
QCoro::Task<> detached(QCoro::Task<> task, Report report) {
  try {
    co_await std::move(task);
  } catch (const OwnerGone&) {
    // Its owner went: nothing failed, nobody is left to tell.
  } catch (const std::exception& e) {
    tell(report, &e);
  } catch (...) {
    // Null stands for something thrown that is no std::exception and so has no text.
    tell(report, nullptr);
  }
}

}  // namespace

void runDetached(QCoro::Task<> task, DetachedReport report) {
  detached(std::move(task), [report = std::move(report)](const std::exception* failure) {
    if (failure && report.expected && report.expected(*failure)) return;
    // With `what` as "sync", a failure saying "timeout" gives "sync: timeout"; one without text
    // gives just "sync".
    const QString detail = failure ? report.what + QStringLiteral(": ") + QString::fromUtf8(failure->what())
                                   : report.what;
    if (DevLog* log = report.log.data())
      log->add(report.channel, QStringLiteral("a background step failed"), detail, report.level);
    else
      qWarning().noquote() << report.channel << "a background step failed:" << detail;
  });
}

void runDetached(QCoro::Task<> task, QPointer<DevLog> log, QString channel, QString what, LogLevel level) {
  runDetached(std::move(task),
              DetachedReport{.log = std::move(log), .channel = std::move(channel), .what = std::move(what),
                             .level = level});
}

void runDetached(QCoro::Task<> task, std::function<void(const QString& failure)> report) {
  detached(std::move(task), [report = std::move(report)](const std::exception* failure) {
    report(failure ? QString::fromUtf8(failure->what()) : QStringLiteral("unknown error"));
  });
}

QString KeptFailure::text() const {
  if (!failure) return {};
  try {
    // An exception_ptr cannot be looked into; throwing it again lets the catch clauses choose by
    // type.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const OwnerGone&) {
    return QStringLiteral("stopped: its owner has gone");
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QCoro::Task<Kept<void>> keepingFailure(QCoro::Task<> task) {
  Kept<void> out;
  try {
    co_await std::move(task);
  } catch (...) {
    out.failure = std::current_exception();
  }
  co_return out;
}

}  // namespace tavrin
