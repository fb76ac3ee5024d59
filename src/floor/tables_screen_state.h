#pragma once
// The floor plan's state: the room chosen in the floor strip, the 30 s redraw, merge mode with its selection, the
// merge groups' colours, and the grid of tiles (an item model) built from the table store once per notification
// or redraw, without a write. It runs what the header and the tiles start: opening a table (or a second party at
// it), opening a bill, merging the selected tables, moving or transferring a tab, separating groups, splitting a
// table, choosing who serves (the waiter's form), and in pick mode it only answers the table tapped.
//
// One per floor plan: the till's Tables tab keeps one while the till runs; the table picker and the waiter's
// handset make their own. Every question goes through the services' asker (or the screen's own dialogs), and every
// step after a wait goes on only while the state is alive.

#include "floor/floor_grid.h"
#include "floor/floor_rules.h"
#include "floor/floor_screen.h"
#include "floor/floor_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tavrin::floorplan {

class TablesScreenState : public FloorScreen {
  Q_OBJECT
  Q_PROPERTY(QObject* grid READ gridObject CONSTANT)
  Q_PROPERTY(bool orderOnly READ orderOnly CONSTANT)
  Q_PROPERTY(bool picking READ picking CONSTANT)
  Q_PROPERTY(QString floor READ floorText NOTIFY changed)
  Q_PROPERTY(QStringList rooms READ rooms NOTIFY changed)
  Q_PROPERTY(bool mergeMode READ mergeMode NOTIFY changed)
  Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
  Q_PROPERTY(QString mergeText READ mergeText NOTIFY changed)
  Q_PROPERTY(QString outboxAlert READ outboxAlert NOTIFY changed)
  Q_PROPERTY(QString readyText READ readyText NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  Q_PROPERTY(QString staffName READ staffName NOTIFY changed)
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY layoutChanged)
  Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
  Q_PROPERTY(bool inlineActions READ inlineActions NOTIFY layoutChanged)
  Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
  Q_PROPERTY(double tileWidth READ tileWidth NOTIFY layoutChanged)
  Q_PROPERTY(double tileHeight READ tileHeight NOTIFY layoutChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  TablesScreenState(FloorServices services, bool orderOnly, bool picking, QObject* parent = nullptr);
  ~TablesScreenState() override;

  QObject* gridObject() { return &grid_; }
  FloorGrid& grid() { return grid_; }
  bool orderOnly() const { return orderOnly_; }
  bool picking() const { return picking_; }
  QString floorText() const { return floor_.value_or(QString()); }
  const std::optional<QString>& floor() const { return floor_; }
  QStringList rooms() const { return rooms_; }
  bool mergeMode() const { return mergeMode_; }
  QStringList selection() const { return selection_; }
  QString mergeText() const { return mergeBarText(selection_); }
  QString outboxAlert() const { return outboxAlert_; }
  QString readyText() const { return readyText_; }
  bool empty() const { return grid_.rowCount() == 0; }
  bool refreshing() const { return refreshing_; }
  QString staffName() const { return staffName_; }
  double screenWidth() const { return width_; }
  void setScreenWidth(double width);
  bool compact() const { return compactAt(width_); }
  bool inlineActions() const { return inlineActionsAt(width_); }
  int columns() const { return extent_.columns; }
  double tileWidth() const { return extent_.width; }
  double tileHeight() const { return extent_.height; }
  // While the floor plan is on screen the 30 s redraw runs.
  bool active() const { return ticker_.isActive(); }
  void setActive(bool on);
  const GroupColours& groupColours() const { return colours_; }
  // Grid builds so far (tests and the benchmark).
  int builds() const { return builds_; }

  // --- what the screen starts -----------------------------------------------------------------------------------
  Q_INVOKABLE void chooseRoom(const QString& room);  // "" for every room
  Q_INVOKABLE void tableAction(const QString& action);  // "merge", "move", "split"
  Q_INVOKABLE void tap(int row);
  Q_INVOKABLE void cancelMerge();
  Q_INVOKABLE void mergeSelected();
  Q_INVOKABLE void clearOutboxAlert();
  Q_INVOKABLE void clearReadyAlert();
  Q_INVOKABLE void pullDown();
  Q_INVOKABLE void pickStaff();
  // The first frame has been drawn: the store reads the tables once.
  Q_INVOKABLE void firstFrame();

  // --- the same, awaited ----------------------------------------------------------------------------------------
  QCoro::Task<> tapNow(int row);
  QCoro::Task<> openOrSuffix(QString number);
  QCoro::Task<> confirmMergeSelected();
  QCoro::Task<> showMoveOrTransferDialog();
  QCoro::Task<> showSplitOrUnlinkDialog();
  QCoro::Task<> splitTableTab(TableTab tab);
  QCoro::Task<> pickStaffNow();
  QCoro::Task<> pullDownNow();

  // Builds the grid again from the store now (a notification or the redraw does this).
  void rebuild();
  void dispose() override;

 Q_SIGNALS:
  void changed();
  void layoutChanged();
  void activeChanged();
  // Pick mode: the table tapped.
  void picked(const QString& number);

 private:
  void openBill(const QString& tabId);
  void scheduleRebuild();

  bool orderOnly_ = false;
  bool picking_ = false;
  FloorGrid grid_;
  TileLooks looks_;
  GroupColours colours_;
  QTimer ticker_;
  std::optional<QString> floor_;
  QStringList rooms_;
  bool mergeMode_ = false;
  QStringList selection_;
  QString outboxAlert_;
  QString readyText_;
  QString staffName_;
  bool refreshing_ = false;
  bool firstFrame_ = false;
  bool rebuildQueued_ = false;
  double width_ = 1280;
  CellExtent extent_ = cellExtent(1280);
  int builds_ = 0;
};

}  // namespace tavrin::floorplan
