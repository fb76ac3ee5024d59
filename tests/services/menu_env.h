/*
 * Builds a menu repository on scripted parts and lets a test watch what it does. A test usually
 * scripts the cloud with serveMenu, then calls repo, which loads the session first and hands it to
 * the new repository together with the cache and the recording doubles. The repository works on
 * the fixture's own pictures and hub, so a test can change their answers while it runs; withHub is
 * read inside repo and must be set before that call. The JSON builders supply the bodies, and
 * their last argument overrides the defaults.
 */
#pragma once
// The menu repository's bench: a paired session against the fake cloud, the menu cache in the temporary folder,
// a picture cache that records how many fetches run at once, and a hub route that can be told what to answer.

#include "services/menu_hub_route.h"
#include "services/menu_repo.h"
#include "services/picture_files.h"
#include "services/services_env.h"

#include <qcoro/qcorotimer.h>

namespace tavrin::test {

class RecordingPictures : public PicturePrefetch {
 public:
  QStringList fetched;
  int running = 0;
  int mostAtOnce = 0;
  int delayMs = 20;
  // The URL is taken by value, so the coroutine keeps its own copy across the wait below.
  QCoro::Task<bool> fetch(QString url) override {
    fetched << url;
    // The fetch counts itself before the comparison: three overlapping fetches give 3. The wait
    // that follows is what lets fetches overlap at all.
    mostAtOnce = std::max(mostAtOnce, ++running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    --running;
    co_return !url.contains(QLatin1String("broken"));
  }
};

class ScriptedHub : public MenuHubRoute {
 public:
  bool runsHub = false;      // markOnHub answers this
  bool linkUp = false;       // sendOnLink answers this
  QList<QPair<QString, bool>> marks;
  std::vector<Json> sent;
  bool markOnHub(const QString& id, bool off) override {
    // The mark is recorded whatever the answer is, unlike sendOnLink, which records a message just
    // when the link is up.
    marks.append({id, off});
    return runsHub;
  }
  bool sendOnLink(const Json& message) override {
    if (!linkUp) return false;
    sent.push_back(message);
    return true;
  }
};

// An item of the menu as the device API sends it.
inline Json item(const char* id, const char* category, Json more = Json::object()) {
  Json i{{"_id", id}, {"name", std::string("Item ") + id}, {"price", 5.5}, {"categoryId", category}};
  // A key in `more` replaces the default: {"price", 7} gives an item at 7 in place of 5.5.
  for (const auto& [k, v] : more.items()) i[k] = v;
  return i;
}

inline Json category(const char* id, Json more = Json::object()) {
  Json c{{"_id", id}, {"name", std::string("Category ") + id}};
  for (const auto& [k, v] : more.items()) c[k] = v;
  return c;
}

inline Json bootstrapOf(const std::string& version, Json items, Json categories = Json::array(),
                        Json more = Json::object()) {
  // Version "v2" gives the image version "img-v2". The staff list holds one object and a bare 7,
  // so a reader meets an entry that is not an object.
  Json b{{"menuVersion", version},
         {"branchKey", "bk-1"},
         {"imageVersion", "img-" + version},
         {"menu", {{"categories", std::move(categories)}, {"items", std::move(items)}}},
         {"staff", {{{"_id", "s1"}, {"name", "Ann"}, {"role", "manager"}}, 7}}};
  // Top-level keys are replaced whole: a "menu" in `more` drops the categories and items passed
  // in.
  for (const auto& [k, v] : more.items()) b[k] = v;
  return b;
}

class MenuTest : public ServicesTest {
 protected:
  static inline const QString kVersion = QStringLiteral("/api/device/menu-version");
  static inline const QString kBootstrap = QStringLiteral("/api/device/bootstrap");

  MenuRepo& repo(const QString& role = QStringLiteral("pos"), const QString& branchKey = {}) {
    loadSession(role, branchKey);
    MenuRepoOptions o;
    o.watchMs = 3'600'000;
    o.versionTimeoutMs = 1000;
    o.bootstrapTimeoutMs = 2000;
    o.editTimeoutMs = 1000;
    repo_ = std::make_unique<MenuRepo>(
        MenuRepoServices{session(), menuCache, prefs(), log(), http, &pictures, withHub ? &hub : nullptr}, o);
    QObject::connect(repo_.get(), &MenuRepo::changed, [this] { ++notified; });
    return *repo_;
  }

  void serveMenu(const Json& bootstrap) {
    // Both answers carry the same version, taken from the bootstrap itself.
    cloud.respond("GET", kVersion, ScriptedResponse::json({{"menuVersion", bootstrap["menuVersion"]}}));
    cloud.respond("GET", kBootstrap, ScriptedResponse::json(bootstrap));
  }

  int asked(const QString& path) const { return int(cloud.requestsTo("GET", path).size()); }

  QStringList ids(const QList<MenuItem>& items) const {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
  }

  Json cacheOnDisk() const {
    const QByteArray text = fileText(menuCache.path());
    // Parsing without exceptions turns a missing or broken cache file into a discarded value.
    return Json::parse(text.toStdString(), nullptr, false);
  }

  // The repository goes first, while the counter its signal handler writes to and the base class's
  // session still exist.
  ~MenuTest() override { repo_.reset(); }

  RecordingPictures pictures;
  ScriptedHub hub;
  bool withHub = true;
  std::unique_ptr<MenuRepo> repo_;
  int notified = 0;
};

}  // namespace tavrin::test
