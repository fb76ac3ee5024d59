#pragma once
// The kitchen display: from the moment the role gate starts it until the gate replaces it, it runs the live order
// feed (which prints kitchen tickets from the hub's and the cloud's orders, rings for new ones and takes the back
// office's print jobs), the menu with the staff roster (which the shop hub may relay to it) and the kitchen
// screen's state, and shows them in a dark frame titled "Tavrin Kitchen Display": the staff gate ("Who is on the
// pass?") and then the kitchen display screen. Its feed and menu are made as the till's are (`feed_role`).
//
// The feed's two menu hooks (a menu from the hub, the hub link lost) are this feed's own and reach this role app's
// menu only: they are set when it starts and taken off before the feed is disposed, so a hub frame that arrives
// while it ends reaches no menu. Who signed in lives only in memory: there is no sign-out on the pass.

#include "feed/feed_role.h"
#include "roles/kds/kds_journey.h"
#include "ui/map_rows.h"
#include "roles/kds/kds_screen_state.h"
#include "shell/role_app.h"

#include <QMetaObject>

#include <memory>

namespace tavrin {

class FeedRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* menu READ menuObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* screen READ screenObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* journey READ journeyObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* roster READ rosterObject CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString signedInName READ signedInName NOTIFY gateChanged)
  Q_PROPERTY(bool gateOpen READ gateOpen NOTIFY gateChanged)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Kitchen/KdsApp.qml";

  FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
              KdsScreenTimings timings = {}, QObject* parent = nullptr);
  ~FeedRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const { return QStringLiteral("Tavrin Kitchen Display"); }
  TerminalState* feed() const { return feed_.get(); }
  QObject* feedObject() const;
  MenuRepo* menu() const { return menu_.get(); }
  QObject* menuObject() const;
  KdsScreenState* screen() const { return screen_.get(); }
  QObject* screenObject() const;
  // The order journey over this feed: a card's "Details" opens the order's sheet through it.
  KdsJourney* journey() const { return journey_.get(); }
  QObject* journeyObject() const { return journey_.get(); }
  MapRowsModel& roster() { return roster_; }
  QObject* rosterObject() { return &roster_; }

  // --- the staff gate -----------------------------------------------------------------------------------------------
  const QString& signedInName() const { return signedIn_; }
  // Sign-in is not required, or a member has signed in.
  bool gateOpen() const;
  // The PIN sheet accepted this member: the gate opens and stays open while this role app lives.
  Q_INVOKABLE void signIn(const QString& name);
  // The PIN sheet set a member's new PIN: it goes into the member's record in the roster.
  Q_INVOKABLE void storePinHash(const QString& staffId, const QString& hash);

 Q_SIGNALS:
  void gateChanged();

 protected:
  void onStart() override;
  void onStop() override;

 private:
  void syncRoster();

  FeedRoleServices s_;
  KdsScreenTimings timings_;
  QString signedIn_;
  bool lastGate_ = false;
  MapRowsModel roster_;
  QMetaObject::Connection sessionChanged_;
  QMetaObject::Connection menuChanged_;
  std::unique_ptr<AppBell> bell_;
  std::unique_ptr<TerminalState> feed_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<KdsScreenState> screen_;
  std::unique_ptr<KdsJourney> journey_;
};

// Registers the kitchen display ("KdsRoleApp") with the role gate's factory; `services` gives what each new role
// app gets (the session's addresses are read at each call).
void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services,
                          KdsScreenTimings timings = {});

}  // namespace tavrin
