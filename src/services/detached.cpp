#include "services/detached.h"

namespace tavrin {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QPointer<DevLog> log, QString channel, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    if (log) log->add(channel, QStringLiteral("a background step failed"), what + QStringLiteral(": ") +
                      QString::fromUtf8(e.what()), LogLevel::error);
  } catch (...) {
    if (log) log->add(channel, QStringLiteral("a background step failed"), what, LogLevel::error);
  }
}

}  // namespace

void runDetached(QCoro::Task<> task, QPointer<DevLog> log, QString channel, QString what) {
  guarded(std::move(task), std::move(log), std::move(channel), std::move(what));
}

}  // namespace tavrin
