#pragma once
// The menu (categories and items) and the staff list of a till, a kitchen display or a waiter's handset. The role
// app makes one when it starts and loads it: the menu saved in the cache file shows at once, then the device API
// is asked whether the menu version changed, the bootstrap is downloaded when it did, and the check runs again
// every 60 s. When the shop hub relays a menu, the repository takes it instead (unless it is older than the one
// it has) and stops its own checks until the hub goes away. Screens watch it through `changed`.
//
// Menus are large: the cache file, the bootstrap and a hub menu are decoded and read on a worker thread, and only
// the finished records are applied here, so a new menu never holds the screen. A menu that cannot be read is
// logged and left out whole; the menu held stays in use.
//
// The till's three menu edits (favourite, item for sale, option for sale) are here too.

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "core/platform/task_scope.h"
#include "services/menu_reading.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class DeviceSession;
class DevLog;
class HttpClient;
class MenuCacheStore;
class MenuHubRoute;
class PicturePrefetch;
class Preferences;

struct MenuRepoServices {
  DeviceSession& session;
  MenuCacheStore& cache;
  Preferences& prefs;
  DevLog& log;
  HttpClient& http;
  PicturePrefetch* pictures = nullptr;  // none: pictures are not fetched ahead
  MenuHubRoute* hub = nullptr;       // none: item switches go to the device API
};

struct MenuRepoOptions {
  int watchMs = 60000;
  int versionTimeoutMs = 8000;
  int bootstrapTimeoutMs = 20000;
  int editTimeoutMs = 10000;
  int picturesAtOnce = 6;
};

class MenuRepo : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool hubFed READ hubFed NOTIFY changed)
  Q_PROPERTY(bool precaching READ precaching NOTIFY changed)
  Q_PROPERTY(double precacheProgress READ precacheProgress NOTIFY changed)
  Q_PROPERTY(QString menuVersion READ menuVersion NOTIFY changed)

 public:
  using Services = MenuRepoServices;
  using Options = MenuRepoOptions;

  static constexpr const char* kPrecachedKey = "app.menuPrecachedVersion";
  static constexpr const char* kOldCacheKey = "app.menuCache";
  static constexpr const char* kOldCacheV2Key = "app.menuCache.v2";

  explicit MenuRepo(Services services, Options options = Options(), QObject* parent = nullptr);
  ~MenuRepo() override;

  // Shows the saved menu, then starts the first check, the picture fetch and the 60 s watch. Never fails.
  QCoro::Task<> load();
  // One version check, downloading the bootstrap when the version changed, no menu is held or the branch key is
  // unknown. Never fails: an unreachable or unreadable answer sets `offline`.
  QCoro::Task<> refreshIfChanged();
  // Forgets the version held, so that the check downloads the bootstrap whatever it answers.
  QCoro::Task<> forceRefresh();
  // The menu was changed from this device or announced changed by the cloud: a version check now rather than at
  // the next watch, or once more after the one this starts; nothing while the hub feeds the menu (it relays the
  // new one).
  void changedElsewhere();
  // A menu relayed by the shop hub (a hub message of type "menu").
  QCoro::Task<> applyFromHub(Json message);
  // The hub link is lost: own checks resume (only after a hub menu).
  void hubGone();
  // Fetches every category and item picture once per picture version, six at a time. Never fails.
  QCoro::Task<> precacheAllImages();
  // Stops the watch; the owner calls it when the role app ends.
  void dispose();
  // A member's new PIN hash after a PIN change (none after a reset to the starting PIN), in the staff list held
  // here, so that the new PIN verifies at once.
  void setPinHash(const QString& staffId, std::optional<QString> hash);

  // --- menu edits ------------------------------------------------------------------------------------------------
  // Marks or unmarks a favourite, then checks the menu again. Throws SessionError "HTTP {status}" when refused,
  // HttpError when no answer came.
  QCoro::Task<> toggleFavorite(QString itemId, bool favorite);
  // Switches an item off for sale at this branch (or back on): on screen first, then through the hub this till
  // runs, else over the hub link, else to the device API; a refused or unreachable write is undone on screen and
  // thrown.
  QCoro::Task<> setAvailability(QString itemId, bool active);
  // Switches an option value off for sale (or back on); `by`: who did it. Throws SessionError "HTTP {status}".
  QCoro::Task<> setOptionAvailable(QString value, bool active, std::optional<QString> by = std::nullopt);

  // --- what screens read -----------------------------------------------------------------------------------------
  bool hasMenu() const { return !items_.isEmpty(); }
  bool loading() const { return loading_; }
  bool offline() const { return offline_; }
  bool hubFed() const { return hubFed_; }
  bool precaching() const { return precaching_; }
  double precacheProgress() const { return precacheProgress_; }
  const QString& menuVersion() const { return menuVersion_; }
  const QString& imageVersion() const { return imageVersion_; }
  const QList<Category>& categories() const { return categories_; }
  const QList<MenuItem>& items() const { return items_; }
  const QList<MenuItem>& offInPanel() const { return offInPanel_; }
  const QSet<QString>& offSale() const { return offSale_; }
  // A menu is held, but nothing is on sale because every item of it still waits for its price (a new shop's
  // starter items before the owner prices them).
  bool awaitingPrices() const {
    return items_.isEmpty() && !offInPanel_.isEmpty() && awaitingPrice_ == offInPanel_.size();
  }
  const QList<StaffMember>& staff() const { return staff_; }
  bool watching() const { return watch_.isActive(); }
  // The menu channel of this device's role.
  QString channel() const;

  // The items of a category page: the page's own items and those it gathers by label when the category is shown
  // here, else every item whose category id matches.
  QList<MenuItem> itemsIn(const QString& categoryId) const;
  // The kitchen station of an item: its own, else its category's (of the categories shown here), else "kitchen".
  QString stationFor(const MenuItem& item) const;

 Q_SIGNALS:
  void changed();

 private:
  void startWatch();
  void take(MenuSnapshot snapshot);
  void takeStaff(QList<StaffMember> staff);
  QCoro::Task<> check();
  QCoro::Task<> checkWhileAsked();
  QCoro::Task<> precache();
  QCoro::Task<> fetchOne(QString url, int total, std::shared_ptr<int> done);
  QCoro::Task<> keepHubMenu(std::shared_ptr<const Json> message);
  void spawn(QCoro::Task<> task, const char* what);
  void notify() { Q_EMIT changed(); }

  DeviceSession& session_;
  MenuCacheStore& cache_;
  Preferences& prefs_;
  DevLog& log_;
  HttpClient& http_;
  PicturePrefetch* pictures_;
  MenuHubRoute* hub_;
  Options options_;

  QString menuVersion_;
  QString imageVersion_;
  QList<Category> categories_;
  QList<MenuItem> offInPanel_;
  QList<MenuItem> items_;
  QSet<QString> offSale_;
  qsizetype awaitingPrice_ = 0;
  QList<StaffMember> staff_;
  bool loading_ = false;
  bool hubFed_ = false;
  bool offline_ = false;
  bool precaching_ = false;
  bool precacheAgain_ = false;
  bool askedBusy_ = false;
  bool askedAgain_ = false;
  double precacheProgress_ = 0;
  bool disposed_ = false;
  QTimer watch_;
  // Answers are applied in the order they arrived, whatever order their reading ends in. The saved menu counts from
  // when its file was asked for: whatever arrives while the file is read is newer than it.
  std::uint64_t answersSeen_ = 0;
  std::uint64_t answerApplied_ = 0;
  // The same for the staff list, which a hub's menu does not bring: the saved staff give way only to the device
  // API's.
  std::uint64_t staffApplied_ = 0;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
