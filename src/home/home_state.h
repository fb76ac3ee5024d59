#pragma once
// The till's home screen as state: the tiles of one layout (the two large discs, the rail, the sign-in disc) at the
// places staff gave them, what each shows (labels, badges, the signed-in name), the name plate's lines, and the
// arrange mode in which staff move and resize tiles (a long press lifts a tile; a drop on another tile swaps them;
// the handle or the buttons resize the selected one; "Put back" returns everything to its default; 30 s without a
// step ends the mode). The screen (`TerminalHome.qml`) draws the tiles and sends it the gestures.
//
// The layout is computed afresh whenever something it shows changes; the places of each orientation and the rail
// order are read once when the screen starts and written only when a move, a resize or a put-back changes them.

#include "home/home_layout.h"
#include "home/home_places.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavrin {

class BrandState;
class DeviceSession;
class ManagerSessionLink;
class Preferences;
class SharedElements;
class TableStoreLink;
struct StaffMember;

class TerminalHomeState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(QStringList tabs READ tabs WRITE setTabs NOTIFY inputsChanged)
  Q_PROPERTY(bool tillShell READ tillShell WRITE setTillShell NOTIFY inputsChanged)
  Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY inputsChanged)
  Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY inputsChanged)
  Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY inputsChanged)
  Q_PROPERTY(QObject* tables READ tables WRITE setTables NOTIFY inputsChanged)
  Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY inputsChanged)
  Q_PROPERTY(QObject* manager READ manager WRITE setManager NOTIFY inputsChanged)
  // The bookings waiting to be confirmed (the bookings book's `waiting`), the Reservations tile's badge.
  Q_PROPERTY(int waitingBookings READ waitingBookings WRITE setWaitingBookings NOTIFY inputsChanged)
  Q_PROPERTY(int build READ build WRITE setBuild NOTIFY inputsChanged)
  Q_PROPERTY(int idleMs READ idleMs WRITE setIdleMs NOTIFY inputsChanged)
  // What the screen shows.
  Q_PROPERTY(bool tall READ tall NOTIFY layoutChanged)
  Q_PROPERTY(double shorter READ shorter NOTIFY layoutChanged)
  // The tiles' ids in box order (changes only when the set of tiles does, so the screen keeps its tile items), and
  // a count that goes up with every new layout; `tile(id)` gives one tile's place and face.
  Q_PROPERTY(QStringList tileIds READ tileIds NOTIFY tileIdsChanged)
  Q_PROPERTY(int revision READ revision NOTIFY layoutChanged)
  Q_PROPERTY(QString signLabel READ signLabel NOTIFY layoutChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY layoutChanged)
  Q_PROPERTY(QString brandName READ brandName NOTIFY layoutChanged)
  Q_PROPERTY(QString heroImage READ heroImage NOTIFY layoutChanged)
  Q_PROPERTY(QString address READ address NOTIFY layoutChanged)
  Q_PROPERTY(QString phone READ phone NOTIFY layoutChanged)
  Q_PROPERTY(QString detail READ detail NOTIFY layoutChanged)
  Q_PROPERTY(int openCount READ openCount NOTIFY layoutChanged)
  Q_PROPERTY(bool managerHere READ managerHere NOTIFY layoutChanged)
  // Arrange mode.
  Q_PROPERTY(bool arranging READ arranging NOTIFY layoutChanged)
  Q_PROPERTY(QString picked READ picked NOTIFY layoutChanged)
  Q_PROPERTY(bool dragging READ dragging NOTIFY layoutChanged)
  Q_PROPERTY(bool sizing READ sizing NOTIFY layoutChanged)
  Q_PROPERTY(QVariantMap handle READ handle NOTIFY layoutChanged)
  Q_PROPERTY(bool barAtTop READ barAtTop NOTIFY layoutChanged)

 public:
  static constexpr int kTickMs = 20000;

  explicit TerminalHomeState(QObject* parent = nullptr);
  ~TerminalHomeState() override;

  const QStringList& tabs() const { return tabs_; }
  void setTabs(const QStringList& tabs);
  bool tillShell() const { return tillShell_; }
  void setTillShell(bool on);
  double areaWidth() const { return area_.width(); }
  void setAreaWidth(double w);
  double areaHeight() const { return area_.height(); }
  void setAreaHeight(double h);
  QObject* session() const;
  void setSession(QObject* session);
  QObject* tables() const;
  void setTables(QObject* tables);
  QObject* menu() const;
  void setMenu(QObject* menu);
  QObject* manager() const;
  void setManager(QObject* manager);
  int waitingBookings() const { return waitingBookings_; }
  void setWaitingBookings(int waiting);
  int build() const { return build_; }
  void setBuild(int build);
  int idleMs() const { return idleMs_; }
  void setIdleMs(int ms);

  bool tall() const { return frame_.tall; }
  double shorter() const { return frame_.shorter; }
  const QStringList& tileIds() const { return tileIds_; }
  int revision() const { return revision_; }
  // "x", "y", "width", "height", "unit", "kind" ("disc", "rail" or "sign"), "index" (the tab's index, or -3
  // Clock-In, -2 Loyalty, -1 Settings), "badge", "picked"; empty for an id that is not a tile.
  Q_INVOKABLE QVariantMap tile(const QString& id) const { return tiles_.value(id); }
  const QString& signLabel() const { return signLabel_; }
  bool signedIn() const { return signLabel_ != QLatin1String("Sign in"); }
  QString brandName() const;
  QString heroImage() const;
  QString address() const;
  QString phone() const;
  const QString& detail() const { return detail_; }
  int openCount() const { return openCount_; }
  bool managerHere() const { return managerHere_; }
  bool arranging() const { return arranging_; }
  QString picked() const { return picked_.value_or(QString()); }
  bool dragging() const { return dragCenter_.has_value(); }
  bool sizing() const { return sizing_.has_value(); }
  QVariantMap handle() const;
  bool barAtTop() const;

  // --- arrange mode --------------------------------------------------------------------------------------------
  // A long press on a tile (or the start of a pan while arranging): the mode on, the tile lifted at its place.
  Q_INVOKABLE void pick(const QString& id);
  // The finger's travel since the tile was lifted.
  Q_INVOKABLE void dragTravel(double dx, double dy);
  Q_INVOKABLE void drop();
  // A tap while arranging selects a tile without moving it.
  Q_INVOKABLE void tap(const QString& id);
  Q_INVOKABLE void resizeStart();
  Q_INVOKABLE void resizeBy(double dx, double dy);
  Q_INVOKABLE void resizeEnd();
  Q_INVOKABLE void smaller();
  Q_INVOKABLE void bigger();
  // Every tile of this orientation back to its default place and size, and the rail to its default order.
  Q_INVOKABLE void putBack();
  Q_INVOKABLE void done();

  // The present unit and rectangle of a tile (tests, and the handle).
  double unitOf(const QString& id) const;
  QRectF rectOf(const QString& id) const;
  const HomePlaceMap& places(bool portrait) const { return portrait ? portrait_ : landscape_; }
  bool idleRunning() const { return idle_.isActive(); }

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void inputsChanged();
  void layoutChanged();
  void tileIdsChanged();

 private Q_SLOTS:
  void relayoutSlot();

 private:
  // Recomputes the whole layout and tells the screen.
  void relayout();
  void awake();
  void resize(double unit);
  HomePlaceMap& currentPlaces() { return frame_.tall ? portrait_ : landscape_; }
  const std::vector<HomeBox>& boxes() const { return tileSet_.boxes; }
  const HomeBox* boxOf(const QString& id) const;
  // Relays out whenever `object` says `changed()`.
  void watch(QObject* object, QMetaObject::Connection& connection);
  QList<StaffMember> staff() const;

  QStringList tabs_;
  bool tillShell_ = false;
  QSizeF area_;
  QPointer<DeviceSession> session_;
  QPointer<TableStoreLink> tables_;
  QPointer<QObject> menu_;  // a menu repository, or its staff list as the shared elements read it
  QPointer<ManagerSessionLink> manager_;
  int waitingBookings_ = 0;
  QPointer<BrandState> brand_;
  SharedElements* elements_ = nullptr;
  int build_ = 0;
  int idleMs_ = 30000;
  QMetaObject::Connection sessionConn_, tablesConn_, menuConn_, managerConn_, brandConn_;

  QStringList order_;
  HomePlaceMap portrait_;
  HomePlaceMap landscape_;
  QTimer tick_;
  bool complete_ = false;

  // The present layout.
  home_layout::Frame frame_;
  home_layout::Tiles tileSet_;
  std::optional<HomeLayout> settled_;
  std::vector<RailEntry> rail_;
  QStringList tileIds_;
  QHash<QString, QVariantMap> tiles_;
  int revision_ = 0;
  QString signLabel_ = QStringLiteral("Sign in");
  QString detail_;
  int openCount_ = 0;
  bool managerHere_ = false;

  // Arrange mode.
  bool arranging_ = false;
  std::optional<QString> picked_;
  std::optional<QPointF> dragCenter_;
  QPointF pressCenter_;
  std::optional<double> sizing_;
  QTimer idle_;
};

}  // namespace tavrin
