#pragma once
// The till's tab shell as state: which tabs this till offers, in which order (the device's customisation applied),
// the tab on view, whether the home screen is raised over the shell, and switching tabs: Report, Stock and Hub
// open only after a manager's approval ("Who is opening Report?"), an answer that comes after the shell has gone
// changes nothing, and while the till is being customised a tab is only selected. The shell's screen
// (`PosTabs.qml`) draws the rail, the tab body and the home screen from it.
//
// The shell is the `TillShellLink` through which `PosHome` (src/frame) lets any screen of the till go
// home or open a tab by its label; `PosIdle` hears every touch. Both hold the live shell through a guarded pointer,
// so they do nothing once it has gone.

#include "core/platform/task_scope.h"
#include "frame/till_frame.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavrin {

class SharedElements;

class DeviceSession;
class TillCustomise;

class PosTabsState : public QObject, public QQmlParserStatus, public TillShellLink {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The device session and the till's role app (for the recovery of interrupted card payments).
  Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY inputsChanged)
  Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY inputsChanged)
  // The shell's item: the manager's sheets open over its window.
  Q_PROPERTY(QQuickItem* shell READ shell WRITE setShell NOTIFY inputsChanged)
  Q_PROPERTY(QStringList tabs READ tabs NOTIFY tabsChanged)
  Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
  Q_PROPERTY(bool home READ home NOTIFY homeChanged)
  Q_PROPERTY(int homeIndex READ homeIndex NOTIFY tabsChanged)
  // The rail's chosen destination: Home's index while the home screen is raised (-1 without Home), else the tab.
  Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)
  // The counts on the tab icons, each written by its tab (till_tab_table.h): "Orders", "Collections" (with
  // "collectionsLate") and "Reservations".
  Q_PROPERTY(QVariantMap badges READ badges NOTIFY badgesChanged)
  // Every tab a till can show, whether offered now or not: the shell keeps a slot for each.
  Q_PROPERTY(QStringList allTabs READ allTabs CONSTANT)
  // The online-order notice: "Online order #" and the first one's short reference, with " (+N more)"; empty when
  // no online order is waiting to be seen.
  Q_PROPERTY(QString arrivalTitle READ arrivalTitle NOTIFY badgesChanged)
  // The shell's first frame is on screen: the tabs whose screens work while hidden are made from then on.
  Q_PROPERTY(bool firstFrameDrawn READ firstFrameDrawn NOTIFY firstFrameDrawnChanged)

 public:
  explicit PosTabsState(QObject* parent = nullptr);
  ~PosTabsState() override;

  QObject* session() const;
  void setSession(QObject* session);
  QObject* app() const { return app_; }
  void setApp(QObject* app);
  QQuickItem* shell() const { return shell_; }
  void setShell(QQuickItem* shell);

  const QStringList& tabs() const { return tabs_; }
  int tab() const { return tab_; }
  bool home() const { return home_; }
  int homeIndex() const { return int(tabs_.indexOf(QStringLiteral("Home"))); }
  int chosen() const { return home_ ? homeIndex() : tab_; }
  QString labelOnView() const { return tab_ >= 0 && tab_ < tabs_.size() ? tabs_[tab_] : QString(); }

  // Recomputes the tabs on view; the tab on view stays, or hands over to Sales when it went.
  Q_INVOKABLE void rebuild();
  Q_INVOKABLE void switchTab(int index);
  Q_INVOKABLE void goHome() override;
  // The first tab with this label, through `switchTab`; an unknown label is ignored.
  Q_INVOKABLE void showTab(const QString& label) override;
  // Shows the tab `label` (at `index` when the list is unchanged) and lowers the home screen.
  void switchTo(int index, const QString& label);
  // Asks a manager, then switches to the tab (through the scope).
  QCoro::Task<> switchAfterApproval(SharedElements* elements, QString label, int index);
  // The notice tapped: the Collections tab when the till has one, then every arrival marked seen.
  Q_INVOKABLE void openArrivals();
  // The notice closed: every arrival marked seen.
  Q_INVOKABLE void dismissArrivals();
  QVariantMap badges() const;
  QString arrivalTitle() const;
  static QStringList allTabs();
  // The screen of the tab `label`; empty for a tab shown by the placeholder.
  Q_INVOKABLE static QString tabPage(const QString& label);
  // Whether the tab `label`'s screen is made once the first frame is on screen, shown or not (the tab table's
  // `early`); every other tab's screen is made when it is first shown.
  Q_INVOKABLE static bool tabEarly(const QString& label);
  bool firstFrameDrawn() const { return firstFrameDrawn_; }

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void inputsChanged();
  void tabsChanged();
  void tabChanged();
  void homeChanged();
  void chosenChanged();
  void badgesChanged();
  // The screen closes every page opened over the tab body.
  void popToFirst();
  void firstFrameDrawnChanged();

 private:
  void setTab(int index);
  void setHome(bool on);
  TillCustomise* customise();
  void startRecoveryAfterFirstFrame();

  QPointer<DeviceSession> session_;
  QPointer<QObject> app_;
  QPointer<QQuickItem> shell_;
  QPointer<TillCustomise> customise_;
  QStringList tabs_;
  int tab_ = 0;
  bool home_ = true;
  bool rebuilding_ = false;
  bool complete_ = false;
  bool recoveryStarted_ = false;
  bool firstFrameDrawn_ = false;
  QMetaObject::Connection sessionConnection_;
  QList<QMetaObject::Connection> appConnections_;
  TaskScope scope_;
};

// Every touch of the till passes here; the shell fills the hook (with nothing to do, for now).
class PosIdle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE void touch();
  // `owner` holds the hook; it is forgotten when `owner` goes or lets go.
  void setOnTouch(QObject* owner, std::function<void()> onTouch);
  Q_INVOKABLE void attach(QObject* owner);
  Q_INVOKABLE void detach(QObject* owner);

 private:
  QPointer<QObject> owner_;
  std::function<void()> onTouch_;
};

}  // namespace tavrin
