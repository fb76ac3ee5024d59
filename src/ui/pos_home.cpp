/*
 * Forwards home and tab requests by method name to the one attached shell, which it holds weakly
 * and does not own.
 */
#include "ui/pos_home.h"

#include <QMetaObject>

namespace tavrin {

void PosHome::setRailShown(bool on) {
  if (on == railShown_) return;
  railShown_ = on;
  Q_EMIT railShownChanged();
}

void PosHome::go() {
  if (shell_) QMetaObject::invokeMethod(shell_.data(), "goHome");
}

void PosHome::showTab(const QString& label) {
  if (shell_) QMetaObject::invokeMethod(shell_.data(), "showTab", Q_ARG(QString, label));
}

void PosHome::attach(QObject* shell) {
  shell_ = shell;
  Q_EMIT liveChanged();
  // `railShown` also depends on `live`, so attaching can change it.
  Q_EMIT railShownChanged();
}

void PosHome::detach(QObject* shell) {
  if (shell_ && shell_ == shell) {
    shell_ = nullptr;
    Q_EMIT liveChanged();
    Q_EMIT railShownChanged();
  }
}

}  // namespace tavrin
