// The table store's life: its parts made and wired, start-up reading, the 12 s tick, the hub link coming and
// going, a change of shop and disposal.

#include "tables/tables_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

#include <QPointer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tavrin {

namespace {

// A synchronisation run nobody awaits.
QCoro::Task<> syncDetached(TablesRecords* records) { co_await records->sync(); }

}  // namespace

TablesState::TablesState(TablesServices services, LanOwner lanOwner, TablesOptions options, QObject* parent)
    : TableStoreLink(parent),
      c_(services, std::move(lanOwner), std::move(options)),
      drafts_(services.prefs, services.clock, services.log, [this] { notify(); }),
      ready_(ReadyOrdersServices{services.session, services.http, services.log, services.clock, services.bell,
                                 services.addOns},
             ReadyOrdersHooks{[this] { notify(); }, [this] { return drafts_.currentStaff(); },
                              [this](const QString& cid) {
                                if (lan::LanHub* hub = c_.hubHere()) hub->setStatus(cid, QStringLiteral("delivered"));
                                else if (c_.s.lan && c_.s.lan->currentClient())
                                  c_.s.lan->currentClient()->sendStatus(cid, QStringLiteral("delivered"));
                              },
                              [this](const QString& what, int count, const QString& fault) {
                                book_.sayUnreadableEntries(what, count, fault);
                              }},
             c_.options.readyPollTimeoutMs, c_.options.collectTimeoutMs),
      book_(c_),
      link_(c_, TablesLinkHooks{[this](const Json& m, lan::MasterClient* link) { room_.onLanEvent(m, link); },
                                [this](bool up) { onLanConn(up); },
                                [this]() -> std::optional<QString> {
                                  if (outbox_.empty()) return std::nullopt;
                                  return QString::number(outbox_.count()) + QStringLiteral(" round(s) still to send");
                                }}),
      outbox_(c_, book_, link_, drafts_, ready_, [this] { return records_.refresh(); }),
      actions_(c_, outbox_, [this] { return records_.refresh(); }),
      groups_(c_, book_, link_),
      kitchen_(c_, drafts_),
      floor_(c_, book_, outbox_, ready_),
      records_(c_, book_, outbox_, link_, drafts_),
      events_(c_, [this] { c_.spawn(records_.refresh(), "reading the tables after an event"); }),
      room_(c_, book_, link_, outbox_, drafts_, ready_, groups_),
      bills_(c_, book_, floor_, outbox_, records_, ready_),
      pay_(c_, book_, link_, outbox_, records_, groups_, drafts_, ready_),
      moves_(c_, book_, floor_, link_, outbox_, records_, groups_, drafts_, ready_),
      rounds_(c_, book_, floor_, moves_, link_, outbox_, records_, kitchen_, drafts_),
      counter_(c_, rounds_, outbox_, actions_, records_, kitchen_, link_, drafts_, ready_) {
  // What a part says changed, the store says changed.
  for (TablesPart* part : std::initializer_list<TablesPart*>{&book_, &link_, &outbox_, &actions_, &groups_, &kitchen_,
                                                              &records_, &events_, &room_, &bills_, &pay_, &moves_,
                                                              &rounds_, &counter_})
    connect(part, &TablesPart::changed, this, &TableStoreLink::changed);
  book_.setSaved([this] { room_.pushTabsToLan(); });
  drafts_.setActiveItems([this] { return c_.menu ? c_.menu->items() : QList<MenuItem>{}; });

  // The device session calls this when the paired device's shop changes, after it emptied the device database.
  QPointer<TablesState> self(this);
  c_.s.session.setBranchChangeHook([self] {
    if (self && !self->c_.disposed) self->emptyRoom();
  });

  // What the store keeps is read before anything can change it: an operation made before the reading would
  // otherwise write its state over what an earlier run left (the book is rewritten whole on every save).
  drafts_.loadStaff();
  drafts_.loadJournal();
  actions_.load();
  drafts_.loadDrafts();
  book_.load();
  drafts_.loadMeta();
  groups_.load();
  c_.spawn(load(), "starting the table store");
  outbox_.loadOutbox();
  c_.spawn(outbox_.drainOutbox(), "sending the queued orders");
  c_.spawn(link_.join(), "joining the shop hub");
  c_.spawn(records_.loadTableDefs(), "reading the tables");
  events_.connectStream();
  connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
  tick_.start(c_.options.tickMs);
}

TablesState::~TablesState() { dispose(); }

void TablesState::setMenu(MenuRepo* menu) {
  if (menuConnection_) disconnect(menuConnection_);
  c_.menu = menu;
}

// --- start-up ------------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::load() {
  // The role app hands in the menu, printers and station lookup right after construction: start-up reads once
  // they are there.
  co_await c_.scope(QCoro::sleepFor(std::chrono::milliseconds(0)));
  c_.spawn(
      [](TablesState* state) -> QCoro::Task<> {
        // A serving name that is not among the shop's staff is forgotten once the staff list is there.
        if (!state->drafts_.currentStaff() || state->drafts_.currentStaff()->isEmpty()) co_return;
        for (int look = 0; look < state->c_.options.staffLooks; ++look) {
          if (look > 0) co_await state->c_.scope(QCoro::sleepFor(std::chrono::milliseconds(state->c_.options.staffLookMs)));
          if (!state->c_.menu || state->c_.menu->staff().isEmpty()) continue;
          const std::optional<QString> name = state->drafts_.currentStaff();
          if (!name) co_return;
          for (const StaffMember& m : state->c_.menu->staff())
            if (m.name == *name) co_return;
          state->drafts_.dropCurrentStaff();
          co_return;
        }
      }(this),
      "checking the serving name");
  // Kept lines and parked tickets are turned back into lines once the menu has items, now or when it loads.
  if (drafts_.waitingForMenu() && drafts_.resolveDrafts() && c_.menu)
    menuConnection_ = connect(c_.menu, &MenuRepo::changed, this, [this] {
      const bool waiting = drafts_.resolveDrafts();
      const QList<HeldTicket> back = drafts_.takeHeld();
      if (!back.isEmpty()) {
        counter_.takeBackHeld(back);
        notify();
      }
      if (!waiting) disconnect(menuConnection_);
    });
  counter_.takeBackHeld(drafts_.takeHeld());
  c_.spawn(actions_.drainActions(), "sending the queued order changes");
  if (link_.up()) c_.spawn(outbox_.rescueCounterSales(), "rescuing counter sales");
  loaded_ = true;
  notify();
  c_.spawn(syncDetached(&records_), "synchronising the tables");
  c_.spawn(records_.refresh(), "reading the tables");
}

// --- the tick ------------------------------------------------------------------------------------------------------------

void TablesState::tick() {
  if (c_.disposed) return;
  ++ticks_;
  outbox_.refreshHubAlert();
  c_.spawn(link_.join(), "joining the shop hub");
  c_.spawn(outbox_.drainOutbox(), "sending the queued orders");
  // A change the records did not answer (a time-out, a busy answer) goes again on the next tick, not only on the
  // next change queued or the next start.
  c_.spawn(actions_.drainActions(), "sending the queued order changes");
  if (ticks_ % 5 == 0) c_.spawn(records_.loadTableDefs(), "reading the tables");
  auto syncNow = [&] { c_.spawn(syncDetached(&records_), "synchronising the tables"); };
  if (c_.s.session.fields().syncMode == QLatin1String("offline")) {
    const double every = std::round(double(c_.s.session.fields().syncIntervalMinutes) * 60.0 / 12.0);
    const int n = int(std::clamp(every, 1.0, 1200.0));
    if (ticks_ % n == 0 || outbox_.hasUnsentRounds()) syncNow();
    if (ticks_ % 5 == 0) {
      c_.spawn(records_.refresh(), "reading the tables");
      c_.spawn(checkReadyForMe(), "reading the day's orders");
    }
    return;
  }
  syncNow();
  c_.spawn(records_.refresh(), "reading the tables");
  c_.spawn(checkReadyForMe(), "reading the day's orders");
}

// --- the hub link --------------------------------------------------------------------------------------------------------

void TablesState::onLanConn(bool up) {
  if (up) {
    c_.spawn(outbox_.rescueCounterSales(), "rescuing counter sales");
    room_.linkUp();
    if (!records_.cloudMayWait()) c_.spawn(syncDetached(&records_), "synchronising the tables");
    c_.spawn(outbox_.drainOutbox(), "sending the queued orders");
    c_.spawn(actions_.drainActions(), "sending the queued order changes");
    c_.spawn(records_.refresh(), "reading the tables");
  } else {
    room_.linkDown();
  }
  notify();
}

// --- a change of shop and the end ----------------------------------------------------------------------------------------

void TablesState::emptyRoom() {
  outbox_.clear();
  drafts_.clearJournal();
  book_.clear();
  ready_.clear();
  drafts_.clearStaff();
  c_.s.prefs.remove(TableDrafts::kCurrentStaffKey);
  c_.s.prefs.setStringList(TableDrafts::kOnShiftKey, {});
  c_.spawn(book_.save(), "emptying the table book");
  outbox_.refreshHubAlert();
  notify();
}

TablesState::FloorLook TablesState::floorLook(const QStringList& tables) {
  FloorLook look;
  look.tabs = floor_.tabs([&](const QList<TableTab>& tabs) {
    QStringList all = tables;
    look.dues.reserve(tabs.size());
    for (const TableTab& t : tabs) {
      look.dues.push_back(bills_.effectiveDueOf(t));
      all.push_back(t.tableNumber);
    }
    look.groups = groups_.groupsOf(all);
  });
  return look;
}

void TablesState::dispose() {
  if (c_.disposed) return;
  c_.disposed = true;
  c_.scope.close();
  tick_.stop();
  room_.dispose();
  if (menuConnection_) disconnect(menuConnection_);
  events_.dispose();
  link_.dispose();
}

QCoro::Task<QString> TablesState::basketFor(QString key, QList<PosLine> lines) {
  const QString id = drafts_.basketFor(key, lines);
  co_await c_.s.prefs.written();
  co_return id;
}

}  // namespace tavrin
