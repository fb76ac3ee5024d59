#pragma once
// The till's way home from any of its screens (QML singleton `PosHome`): the till's tab shell attaches itself, and
// every screen of the till goes home or opens a tab through here (nothing happens while no shell is attached).
// With it the tab screens' home button (`PosHomeButton`), which steps aside while the shell shows its tab rail.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class PosHome : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool live READ live NOTIFY liveChanged)
  // The shell shows its tab rail (840 px wide and more): the tab screens' home buttons step aside.
  Q_PROPERTY(bool railShown READ railShown WRITE setRailShown NOTIFY railShownChanged)

 public:
  using QObject::QObject;
  bool live() const { return !shell_.isNull(); }
  bool railShown() const { return railShown_ && live(); }
  void setRailShown(bool on);
  // The attached shell's `goHome()` and `showTab(label)`.
  Q_INVOKABLE void go();
  Q_INVOKABLE void showTab(const QString& label);
  Q_INVOKABLE void attach(QObject* shell);
  // Lets go of `shell` (only when it is the one held).
  Q_INVOKABLE void detach(QObject* shell);

 Q_SIGNALS:
  void liveChanged();
  void railShownChanged();

 private:
  QPointer<QObject> shell_;
  bool railShown_ = false;
};

}  // namespace tavrin
