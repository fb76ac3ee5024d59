// The table store's life: construction, start-up reading, the book of local tabs and closes, the table
// definitions, the 12 s tick, the application's lifecycle, a change of shop and disposal.

#include "tables/tables_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "core/storage/local_store.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "net/http_stream.h"
#include "net/zone_client.h"
#include "tables/stored_json.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

#include <QGuiApplication>
#include <QCoro/QCoroTimer>

#include <cmath>

namespace tavrin {

const QString TablesState::kHubAlert =
    QStringLiteral("The hub has not taken this sale yet — it is not in the records and the kitchen may not have it");

TablesState::TablesState(TablesServices services, LanOwner lanOwner, TablesOptions options, QObject* parent)
    : TableStoreLink(parent),
      s_(services),
      lanOwner_(std::move(lanOwner)),
      options_(std::move(options)),
      drafts_(services.prefs, services.clock, services.log, [this] { notify(); }),
      ready_(ReadyOrdersServices{services.session, services.http, services.log, services.clock, services.bell,
                                 services.addOns},
             ReadyOrdersHooks{[this] { notify(); }, [this] { return drafts_.currentStaff(); },
                              [this](const QString& cid) {
                                if (lan::LanHub* hub = hubHere()) hub->setStatus(cid, QStringLiteral("delivered"));
                                else if (s_.lan && s_.lan->currentClient())
                                  s_.lan->currentClient()->sendStatus(cid, QStringLiteral("delivered"));
                              },
                              [this](const QString& what, int count, const QString& fault) {
                                sayUnreadableEntries(what, count, fault);
                              }},
             QPointer<QObject>(this), options_.readyPollTimeoutMs, options_.collectTimeoutMs) {
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    if (!disposed_) spawn(drainOutbox(), "retrying the order queue");
  });
  roomWait_.setSingleShot(true);
  connect(&roomWait_, &QTimer::timeout, this, [this] {
    if (disposed_ || roomHeard_ || !lanUp_) return;
    roomHeard_ = true;
    pushTabsToLan();
  });
  sseDebounce_.setSingleShot(true);
  connect(&sseDebounce_, &QTimer::timeout, this, [this] {
    if (!disposed_) spawn(refresh(), "reading the tables after an event");
  });
  sseAgain_.setSingleShot(true);
  connect(&sseAgain_, &QTimer::timeout, this, [this] {
    if (!disposed_) connectSse();
  });
  drafts_.setActiveItems([this] { return menu_ ? menu_->items() : QList<MenuItem>{}; });

  // The device session calls this when the paired device's shop changes, after it emptied the device database.
  QPointer<TablesState> self(this);
  s_.session.setBranchChangeHook([self] {
    if (self && !self->disposed_) self->emptyRoom();
  });

  // What the store keeps is read before anything can change it: an operation made before the reading would
  // otherwise write its state over what an earlier run left (the book is rewritten whole on every save).
  prefsOpen_ = true;
  drafts_.loadStaff();
  drafts_.loadJournal();
  loadActions();
  drafts_.loadDrafts();
  loadBook();
  drafts_.loadMeta();
  loadMergedGroups();
  spawn(load(), "starting the table store");
  loadOutbox();
  spawn(drainOutbox(), "sending the queued orders");
  spawn(syncLan(), "joining the shop hub");
  spawn(loadTableDefs(), "reading the tables");
  connectSse();
  connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
  tick_.start(options_.tickMs);
}

TablesState::~TablesState() { dispose(); }

void TablesState::setMenu(MenuRepo* menu) {
  if (menuConnection_) disconnect(menuConnection_);
  menu_ = menu;
}

void TablesState::spawn(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), QPointer<DevLog>(&s_.log), QStringLiteral("tables"), QString::fromLatin1(what),
              LogLevel::warn);
}

// --- addresses, headers, links -------------------------------------------------------------------------------------------

HttpHeaders TablesState::headers() const { return s_.session.headers(); }
QString TablesState::writeBase() const { return s_.session.config().writeBase(); }
QString TablesState::apiBase() const { return s_.session.config().apiBase(); }
QString TablesState::cloudBase() const { return s_.session.config().cloudBase(); }
bool TablesState::hubServerKnown() const { return s_.session.hubLink().address().has_value(); }
bool TablesState::hubServerInUse() const { return s_.session.hubLink().live(); }

lan::LanHub* TablesState::hubHere() const {
  if (!s_.lan) return nullptr;
  lan::LanHub* hub = s_.lan->runningHub();
  return hub && hub->room() ? hub : nullptr;
}

lan::MasterClient* TablesState::sender() const {
  if (ownLink_) return ownLink_.get();
  return lanOwner_ ? lanOwner_() : nullptr;
}

bool TablesState::senderUp() const {
  lan::MasterClient* link = sender();
  return link && link->greeted();
}

void TablesState::sendOnLink(const Json& message) {
  if (lan::MasterClient* link = sender(); link && link->greeted()) link->send(message);
}

bool TablesState::hubConnected() const { return lanUp_; }

QString TablesState::segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

HttpRequest TablesState::request(QByteArray method, const QString& url, const std::optional<Json>& body,
                                 int timeoutMs) const {
  HttpRequest r;
  r.method = std::move(method);
  r.url = QUrl(url, QUrl::StrictMode);
  r.headers = headers();
  if (body) r.body = QByteArray::fromStdString(body->dump());
  r.timeoutMs = timeoutMs;
  return r;
}

// --- start-up ------------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::load() {
  QPointer<TablesState> self(this);
  // The role app hands in the menu, printers and station lookup right after construction: start-up reads once
  // they are there.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self || disposed_) co_return;
  spawn(
      [](QPointer<TablesState> self) -> QCoro::Task<> {
        // A serving name that is not among the shop's staff is forgotten once the staff list is there.
        if (!self || !self->drafts_.currentStaff() || self->drafts_.currentStaff()->isEmpty()) co_return;
        for (int look = 0; look < self->options_.staffLooks; ++look) {
          if (look > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(self->options_.staffLookMs));
            if (!self || self->disposed_) co_return;
          }
          if (!self->menu_ || self->menu_->staff().isEmpty()) continue;
          const std::optional<QString> name = self->drafts_.currentStaff();
          if (!name) co_return;
          for (const StaffMember& m : self->menu_->staff())
            if (m.name == *name) co_return;
          self->drafts_.dropCurrentStaff();
          co_return;
        }
      }(self),
      "checking the serving name");
  // Kept lines and parked tickets are turned back into lines once the menu has items, now or when it loads.
  if (drafts_.waitingForMenu() && drafts_.resolveDrafts() && menu_)
    menuConnection_ = connect(menu_, &MenuRepo::changed, this, [this] {
      const bool waiting = drafts_.resolveDrafts();
      const QList<HeldTicket> back = drafts_.takeHeld();
      if (!back.isEmpty()) {
        held_.append(back);
        notify();
      }
      if (!waiting) disconnect(menuConnection_);
    });
  held_.append(drafts_.takeHeld());
  spawn(drainActions(), "sending the queued order changes");
  if (lanUp_) spawn(rescueCounterSales(), "rescuing counter sales");
  loaded_ = true;
  notify();
  spawn([](QPointer<TablesState> self) -> QCoro::Task<> {
    if (self) co_await self->sync();
  }(self), "synchronising the tables");
  spawn(refresh(), "reading the tables");
}

void TablesState::loadBook() {
  if (!s_.store) return;
  try {
    s_.store->pruneSales();
    s_.store->adoptBook(QStringLiteral("tab"), kOldTabsKey, [](const Json& doc) { return tabs::tabRef(doc); });
    s_.store->adoptBook(QStringLiteral("close"), kOldClosesKey,
                        [](const Json& close) { return jr::textOr(close, {"serverId"}); });
    std::vector<Doc> tabsRead;
    for (Json& doc : s_.store->read(QStringLiteral("tab"))) tabsRead.push_back(std::make_shared<Json>(std::move(doc)));
    std::vector<Doc> closesRead;
    for (Json& c : s_.store->read(QStringLiteral("close"))) closesRead.push_back(std::make_shared<Json>(std::move(c)));
    localTabs_ = std::move(tabsRead);
    pendingCloses_ = std::move(closesRead);
  } catch (const std::exception& e) {
    s_.log.add(QStringLiteral("tables"), QStringLiteral("The table book could not be read"), QString::fromUtf8(e.what()),
               LogLevel::warn);
  }
}

void TablesState::saveBook() {
  if (!s_.store) return;
  try {
    std::vector<std::pair<QString, Json>> tabRows;
    for (const Doc& d : localTabs_) tabRows.emplace_back(tabs::tabRef(*d), *d);
    s_.store->putAll(QStringLiteral("tab"), tabRows);
    std::vector<std::pair<QString, Json>> closeRows;
    for (const Doc& c : pendingCloses_) closeRows.emplace_back(jr::textOr(*c, {"serverId"}), *c);
    s_.store->putAll(QStringLiteral("close"), closeRows);
  } catch (const std::exception& e) {
    s_.log.add(QStringLiteral("tables"), QStringLiteral("The table book could not be written"),
               QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

QCoro::Task<> TablesState::save() {
  saveBook();
  pushTabsToLan();
  co_return;
}

std::vector<Json> TablesState::localTabs() const {
  std::vector<Json> out;
  for (const Doc& d : localTabs_) out.push_back(*d);
  return out;
}

std::vector<Json> TablesState::pendingCloses() const {
  std::vector<Json> out;
  for (const Doc& d : pendingCloses_) out.push_back(*d);
  return out;
}

// --- table definitions -------------------------------------------------------------------------------------------------

void TablesState::applyDefs(const QByteArray& body) {
  const std::optional<Json> decoded = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!decoded || !decoded->is_array()) return;
  std::vector<Json> defs;
  for (const Json& d : *decoded) {
    if (!d.is_object()) continue;
    Json def = Json::object();
    def["name"] = jr::ss(jr::textOr(d, {"name"}));
    def["number"] = jr::ss(jr::textOr(d, {"number"}));
    def["room"] = jr::ss(jr::textOr(d, {"room"}));
    const Json* seats = jr::field(d, "seats");
    def["seats"] = seats && seats->is_number() ? Json(jr::clampToInt(seats->get<double>())) : Json(nullptr);
    if (!jr::textOr(def, {"number"}).isEmpty()) defs.push_back(std::move(def));
  }
  tableDefs_ = std::move(defs);
}

QCoro::Task<> TablesState::loadTableDefs() {
  QPointer<TablesState> self(this);
  if (tableDefs_.empty())
    if (auto stored = s_.prefs.getString(kDefsKey)) applyDefs(stored->toUtf8());
  if (!s_.session.fields().deviceToken) co_return;
  HttpResponse response;
  try {
    response = co_await s_.http.send(
        request("GET", apiBase() + QStringLiteral("/api/device/table-defs"), std::nullopt, options_.defsTimeoutMs));
  } catch (const std::exception&) {
    co_return;  // the cached definitions stay
  }
  if (!self || disposed_ || response.status != 200) co_return;
  const std::optional<Json> decoded =
      jr::parse(std::string_view(response.body.constData(), std::size_t(response.body.size())), jr::kPeerLimits);
  // Only a list is kept for the next start: anything else would leave the floor without tables then.
  if (decoded && decoded->is_array()) {
    applyDefs(response.body);
    s_.prefs.setString(kDefsKey, QString::fromUtf8(response.body));
  }
  notify();
}

// --- the tick ------------------------------------------------------------------------------------------------------------

void TablesState::tick() {
  if (disposed_) return;
  ++ticks_;
  refreshHubAlert();
  spawn(syncLan(), "joining the shop hub");
  spawn(drainOutbox(), "sending the queued orders");
  if (ticks_ % 5 == 0) spawn(loadTableDefs(), "reading the tables");
  QPointer<TablesState> self(this);
  auto syncNow = [&] {
    spawn([](QPointer<TablesState> self) -> QCoro::Task<> {
      if (self) co_await self->sync();
    }(self), "synchronising the tables");
  };
  if (s_.session.fields().syncMode == QLatin1String("offline")) {
    const double every = std::round(double(s_.session.fields().syncIntervalMinutes) * 60.0 / 12.0);
    const int n = int(std::clamp(every, 1.0, 1200.0));
    if (ticks_ % n == 0 || hasUnsentRounds()) syncNow();
    if (ticks_ % 5 == 0) {
      spawn(refresh(), "reading the tables");
      spawn(checkReadyForMe(), "reading the day's orders");
    }
    return;
  }
  syncNow();
  spawn(refresh(), "reading the tables");
  spawn(checkReadyForMe(), "reading the day's orders");
}

// --- lifecycle -----------------------------------------------------------------------------------------------------------

void TablesState::onLifecycleChange(Qt::ApplicationState state) {
  if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden || state == Qt::ApplicationInactive) {
    if (!pausedAtMs_) pausedAtMs_ = s_.clock.monotonicMs();
    return;
  }
  if (state != Qt::ApplicationActive) return;
  const std::optional<std::int64_t> paused = std::exchange(pausedAtMs_, std::nullopt);
  if (!paused) return;
  const std::int64_t away = s_.clock.monotonicMs() - *paused;
  if (away < 5000) return;
  wokeAtMs_ = s_.clock.monotonicMs();
  s_.log.add(QStringLiteral("lan"),
             QStringLiteral("the app woke after ") + QString::number(away / 1000) +
                 QStringLiteral("s — dialling the hub again"));
  if (ownLink_) spawn(ownLink_->redialNow(), "dialling the hub again");
}

void TablesState::emptyRoom() {
  outbox_.clear();
  unsaved_.clear();
  drafts_.clearJournal();
  localTabs_.clear();
  pendingCloses_.clear();
  ready_.collected().clear();
  cloudTabs_.clear();
  drafts_.clearStaff();
  s_.prefs.remove(TableDrafts::kCurrentStaffKey);
  s_.prefs.setStringList(TableDrafts::kOnShiftKey, {});
  persistOutbox();
  spawn(save(), "emptying the table book");
  refreshHubAlert();
  notify();
}

void TablesState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (lifecycleConnection_) disconnect(lifecycleConnection_);
  tick_.stop();
  sseDebounce_.stop();
  sseAgain_.stop();
  roomWait_.stop();
  if (lentEvents_) disconnect(lentEvents_);
  if (lentConn_) disconnect(lentConn_);
  if (menuConnection_) disconnect(menuConnection_);
  ++sseGeneration_;
  if (sseStream_) {
    sseStream_->cancel();  // the reading coroutine ends and lets the stream go
    sseStream_ = nullptr;
  }
  if (ownLink_) {
    // The link goes once it has stopped.
    [](std::unique_ptr<lan::MasterClient> link) -> QCoro::Task<> {
      lan::MasterClient* l = link.get();
      co_await l->stop();
    }(std::move(ownLink_));
  }
}

}  // namespace tavrin
