/*
 * Passes requests to go home or to open a tab on to the attached shell, and drops them silently
 * when none is attached or it has been destroyed.
 */
#include "frame/till_frame.h"

namespace tavrin {

void PosHome::setRailShown(bool on) {
  if (on == railShown_) return;
  railShown_ = on;
  Q_EMIT railShownChanged();
}

TillShellLink* PosHome::link() const { return shell_ ? dynamic_cast<TillShellLink*>(shell_.data()) : nullptr; }

void PosHome::go() {
  if (TillShellLink* l = link()) l->goHome();
}

void PosHome::showTab(const QString& label) {
  if (TillShellLink* l = link()) l->showTab(label);
}

void PosHome::attach(QObject* shell) {
  shell_ = dynamic_cast<TillShellLink*>(shell) ? shell : nullptr;
  Q_EMIT liveChanged();
  Q_EMIT railShownChanged();
}

void PosHome::detach(QObject* shell) {
  // A late detach from an old shell must not release the one that replaced it.
  if (shell_ && shell_ == shell) {
    shell_ = nullptr;
    Q_EMIT liveChanged();
    Q_EMIT railShownChanged();
  }
}

}  // namespace tavrin
