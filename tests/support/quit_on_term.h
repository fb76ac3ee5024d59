#pragma once
// A host program the tests stop with SIGTERM ends its event loop the ordinary way: the signal handler only writes a
// byte to a pipe, and the loop, reading it, quits.

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace tavrin::test {

inline void quitOnTerm(QCoreApplication& app) {
  static int ends[2];
  if (::pipe(ends) != 0) return;
  std::signal(SIGTERM, [](int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(ends[1], &c, 1);
  });
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
}

}  // namespace tavrin::test
