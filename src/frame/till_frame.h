#pragma once
// The till's shell as the tab screens see it: `PosHome` lets any screen of the till go home or open a tab by its
// label, through the shell that attached itself (`TillShellLink`), without the screen's area linking the shell.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

// What the till's shell does for its screens.
class TillShellLink {
 public:
  virtual ~TillShellLink() = default;
  virtual void goHome() = 0;
  virtual void showTab(const QString& label) = 0;
};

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
  Q_INVOKABLE void go();
  Q_INVOKABLE void showTab(const QString& label);
  // Holds `shell` when it is a till's shell (a `TillShellLink`).
  Q_INVOKABLE void attach(QObject* shell);
  // Lets go of `shell` (only when it is the one held).
  Q_INVOKABLE void detach(QObject* shell);

 Q_SIGNALS:
  void liveChanged();
  void railShownChanged();

 private:
  TillShellLink* link() const;

  QPointer<QObject> shell_;
  bool railShown_ = false;
};

}  // namespace tavrin
