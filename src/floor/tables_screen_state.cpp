// The floor plan's state: the grid built from the store, the strips, merge mode, taps and opening a table.
#include "floor/tables_screen_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

#include <cmath>

namespace tavrin::floorplan {

// Store and session signals go through scheduleRebuild, while the ticker rebuilds directly. The
// ticker is only configured here and stays stopped until setActive(true). Services are moved into
// the base, so the body reads s_.
TablesScreenState::TablesScreenState(FloorServices services, bool orderOnly, bool picking, QObject* parent)
    : FloorScreen(std::move(services), parent), orderOnly_(orderOnly), picking_(picking) {
  ticker_.setInterval(s_.timings.tickerMs);
  connect(&ticker_, &QTimer::timeout, this, [this] { rebuild(); });
  heard_ << connect(&s_.tables, &TablesState::changed, this, [this] { scheduleRebuild(); });
  heard_ << connect(&s_.session, &DeviceSession::changed, this, [this] { scheduleRebuild(); });
  rebuild();
}

TablesScreenState::~TablesScreenState() { dispose(); }

void TablesScreenState::dispose() {
  // A second call returns here, so the destructor may follow an explicit dispose.
  if (disposed()) return;
  ticker_.stop();
  FloorScreen::dispose();
}

void TablesScreenState::setScreenWidth(double width) {
  // NaN must become 0 before the comparison below: it never equals itself, so every call would
  // look like a new width.
  if (!std::isfinite(width) || width < 0) width = 0;
  if (width == width_) return;
  // Read before width_ changes, because compact() is worked out from it. Tiles take in only the
  // compact flag, so a resize that doesn't flip it emits layoutChanged without a rebuild.
  const bool wasCompact = compact();
  width_ = width;
  extent_ = cellExtent(width_);
  Q_EMIT layoutChanged();
  if (wasCompact != compact()) rebuild();
}

void TablesScreenState::setActive(bool on) {
  // The ticker's running state is itself the active flag, so setting the same value twice neither
  // restarts the interval nor emits.
  if (disposed_ || on == ticker_.isActive()) return;
  if (on) {
    ticker_.start();
    rebuild();  // ages moved on while the floor was away
  } else {
    ticker_.stop();
  }
  Q_EMIT activeChanged();
}

void TablesScreenState::scheduleRebuild() {
  // Several notifications in one turn of the event loop end in one rebuild. The flag is cleared
  // before rebuild() runs, so a change signalled during the build queues another.
  if (rebuildQueued_ || disposed_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuild();
  });
}

// --- the grid -------------------------------------------------------------------------------------------------------

void TablesScreenState::rebuild() {
  if (disposed_ || s_.tables.disposed()) return;
  ++builds_;
  const QList<TableDef> defs = defsOf(s_.tables.tableDefs());
  QStringList numbers;
  numbers.reserve(defs.size());
  for (const TableDef& d : defs) numbers << d.number;
  // One reading serves the whole build: the tab positions in byKey, dues and the entries all refer
  // to look.tabs and mean nothing against a later reading.
  const TablesState::FloorLook look = s_.tables.floorLook(numbers);
  const QList<GridEntry> entries = gridEntries(look.tabs, defs, floor_);
  const QHash<QString, int> byKey = tabByKey(look.tabs);
  auto groupOf = [&](const QString& number) { return look.groups.value(tableKey(number)); };

  // Keys of the groups with at least two tables on this grid. They are handed to colours_ before
  // any tile asks for a colour, and the tile loop uses the same limit of two.
  QSet<QString> live;
  for (const GridEntry& e : entries)
    if (const QStringList g = groupOf(e.number); g.size() >= 2) live.insert(groupKey(g));
  colours_.keepOnly(live);

  // Taken once, so that every tile in this build measures its age from the same instant.
  const QDateTime now = s_.clock.now();
  const std::int64_t nowMs = now.toMSecsSinceEpoch();
  const bool small = compact();
  QList<TileRow> rows;
  rows.reserve(entries.size());
  QSet<QString> keys;
  keys.reserve(entries.size());
  for (const GridEntry& e : entries) {
    const QString key = tableKey(e.number);
    const QStringList group = look.groups.value(key);
    const std::optional<int> shown = shownTab(e, group, byKey);
    TileInput in;
    in.number = e.number;
    in.name = e.name;
    if (shown) {
      in.tab = look.tabs[*shown];
      in.due = look.dues.value(*shown);
    }
    in.compact = small;
    in.mergeMode = mergeMode_;
    in.selected = selection_.contains(key);
    in.group = group;
    in.groupColour = group.size() < 2 ? kNoGroupColour : colours_.colourFor(groupKey(group));
    in.now = now;
    TileRow row;
    // A defined table is keyed by its number, so its key stays the same when a tab opens or closes
    // on it. Otherwise the tab's id is used, which needs e.tab to be set. Repeats of table:5
    // become table:5#2 and then table:5#3, as section() cuts the old suffix off first.
    row.key = e.defined ? QStringLiteral("table:") + key : QStringLiteral("tab:") + look.tabs[*e.tab].id;
    // Two definitions of one number, or two tabs of one id, are still two tiles.
    for (int n = 2; keys.contains(row.key); ++n) row.key = row.key.section(QLatin1Char('#'), 0, 0) + QLatin1Char('#') + QString::number(n);
    keys.insert(row.key);
    row.number = e.number;
    row.name = e.name;
    // Worked out again only when the tile's inputs changed.
    row.look = looks_.lookOf(row.key, in, nowMs);
    // The tab is moved out only after lookOf has read the input.
    row.shown = std::move(in.tab);
    rows << std::move(row);
  }
  looks_.endBuild();
  // Must be read before apply(), since empty() counts the rows of grid_.
  const bool wasEmpty = empty();
  grid_.apply(std::move(rows));

  const QStringList rooms = roomsOf(defs);
  // With one room or none the list stays empty; with two or more it holds them all.
  const QStringList shownRooms = rooms.size() >= 2 ? rooms : QStringList{};
  const QString outbox = s_.tables.outboxAlertText();
  const QString ready = floorplan::readyText(s_.tables.readyAlert());
  const QString staff = s_.tables.currentStaff().value_or(QString());
  // The header is told only when one of these values differs, so a redraw that merely ages the
  // tiles reaches the screen through the grid alone.
  if (shownRooms != rooms_ || outbox != outboxAlert_ || ready != readyText_ || staff != staffName_ ||
      wasEmpty != empty()) {
    rooms_ = shownRooms;
    outboxAlert_ = outbox;
    readyText_ = ready;
    staffName_ = staff;
    Q_EMIT changed();
  }
}

// --- the strips and the header ------------------------------------------------------------------------------------------

void TablesScreenState::chooseRoom(const QString& room) {
  const std::optional<QString> next = room.isEmpty() ? std::nullopt : std::optional<QString>(room);
  if (next == floor_) return;
  // Set before rebuild(), which filters the entries by it. rebuild() doesn't compare the room, so
  // changed is emitted here.
  floor_ = next;
  rebuild();
  Q_EMIT changed();
}

void TablesScreenState::tableAction(const QString& action) {
  if (disposed_) return;
  if (action == QLatin1String("merge")) {
    mergeMode_ = !mergeMode_;
    // Cleared on entering and on leaving, so no selection carries over from one merge to the next.
    selection_.clear();
    rebuild();
    Q_EMIT changed();
  } else if (action == QLatin1String("move")) {
    run(showMoveOrTransferDialog(), "moving a table");
  } else if (action == QLatin1String("split")) {
    run(showSplitOrUnlinkDialog(), "splitting a table");
  }
}

void TablesScreenState::cancelMerge() {
  if (!mergeMode_ && selection_.isEmpty()) return;
  mergeMode_ = false;
  selection_.clear();
  rebuild();
  Q_EMIT changed();
}

void TablesScreenState::mergeSelected() { run(confirmMergeSelected(), "merging tables"); }

void TablesScreenState::clearOutboxAlert() { s_.tables.clearOutboxAlert(); }

void TablesScreenState::clearReadyAlert() { s_.tables.clearReadyAlert(); }

void TablesScreenState::pullDown() {
  if (refreshing_ || disposed_) return;
  // Set before the task starts, so further pulls are ignored until pullDownNow clears it.
  refreshing_ = true;
  Q_EMIT changed();
  run(pullDownNow(), "reading the tables");
}

namespace {
// The pointer is taken by value so that it lives in the coroutine's frame, and it is null if the
// store has gone before the body runs.
QCoro::Task<> refreshOf(QPointer<TablesState> tables) {
  if (tables) co_await tables->refresh();
}
}  // namespace

QCoro::Task<> TablesScreenState::pullDownNow() {
  co_await scope_(refreshOf(QPointer<TablesState>(&s_.tables)));
  refreshing_ = false;
  Q_EMIT changed();
}

void TablesScreenState::firstFrame() {
  if (firstFrame_ || disposed_) return;
  firstFrame_ = true;
  run(refreshOf(QPointer<TablesState>(&s_.tables)), "reading the tables");
}

// --- taps ---------------------------------------------------------------------------------------------------------------

void TablesScreenState::tap(int row) { run(tapNow(row), "a tap on a table"); }

void TablesScreenState::openBill(const QString& tabId) {
  BillArgs args;
  args.tabId = tabId;
  args.readOnly = orderOnly_;
  run(pages().bill(args), "opening a table's bill");
}

QCoro::Task<> TablesScreenState::tapNow(int row) {
  const TileRow* r = grid_.row(row);
  if (!r || disposed_) co_return;
  // Number and tab are copied out of the row, because a rebuild during a later wait can replace
  // the rows r points into.
  const QString number = r->number;
  const std::optional<TableTab> shown = r->shown;
  switch (tapActionFor(picking_, mergeMode_, shown.has_value())) {
    case TapAction::pick:
      Q_EMIT picked(number);
      co_return;
    case TapAction::toggleSelection: {
      // The selection holds table keys, not the displayed numbers, because rebuild() looks tiles
      // up by key. A second tap takes the table out again.
      const QString key = tableKey(number);
      if (selection_.contains(key)) selection_.removeAll(key);
      else selection_ << key;
      rebuild();
      Q_EMIT changed();
      co_return;
    }
    case TapAction::open:
      co_await openOrSuffix(number);
      co_return;
    case TapAction::openBill:
      openBill(shown->id);
      co_return;
  }
}

// Confirms, opens the table and goes to its bill. If the table turns out to be taken, it offers a
// suffixed number and calls itself with that. The number is passed by value because it is used
// after several waits.
QCoro::Task<> TablesScreenState::openOrSuffix(QString number) {
  const QVariantMap yesQuestion{{"title", QStringLiteral("Open table ") + number + QLatin1Char('?')},
                    {"text", QStringLiteral("It will be seated and ready to take a round.")},
                    {"cancelText", QStringLiteral("Not yet")},
                    {"confirmText", QStringLiteral("Open table ") + number}};
  const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), yesQuestion));
  if (!yes || !yes->toBool()) co_return;
  // Taken before the wait, since the store may be destroyed during it; the check afterwards guards
  // the later read of its tabs.
  QPointer<TablesState> tables(&s_.tables);
  const Kept<TableTab> opened = co_await scope_(keepingFailure(s_.tables.openTable(number)));
  if (!tables) co_return;
  if (opened.value) {
    openBill(opened.value->id);
    co_return;
  }
  const QString text = failureText(opened.text());
  // The failure's wording is the only sign that the table is taken. If the store's message
  // changes, this branch is no longer reached and the text is simply shown.
  if (!text.toLower().contains(QLatin1String("already has an open"))) {
    say(text, true);
    co_return;
  }
  // Another device has just opened it: a second party at the same table.
  QStringList numbers;
  for (const TableTab& t : tables->tabs()) numbers << t.tableNumber;
  const QString base = baseOf(number);
  const std::optional<QString> suffix = secondPartyNumber(number, numbers);
  if (!suffix) {
    say(QStringLiteral("No letter suffixes remaining for this table"), true);
    co_return;
  }
  const QVariantMap seatQuestion{{"title", QStringLiteral("Table ") + base + QStringLiteral(" is taken")},
                    {"text", QStringLiteral("Someone is already on Table ") + base +
                                 QStringLiteral(". Seat this party as Table ") + *suffix +
                                 QStringLiteral(" on the same table?")},
                    {"cancelText", QStringLiteral("Cancel")},
                    {"confirmText", QStringLiteral("Open ") + *suffix}};
  const std::optional<QVariant> seat = co_await scope_(ask(QStringLiteral("confirm"), seatQuestion));
  if (!seat || !seat->toBool()) co_return;
  // The new number goes through the same steps, confirmation included, so if it has been taken
  // meanwhile the next free suffix is offered.
  co_await openOrSuffix(*suffix);
}

// --- who serves (the waiter's form) ---------------------------------------------------------------------------------------

void TablesScreenState::pickStaff() { run(pickStaffNow(), "choosing who serves"); }

QCoro::Task<> TablesScreenState::pickStaffNow() {
  const std::optional<QString> current = s_.tables.currentStaff();
  QVariantList rows;
  // The roster is an optional callback; without it the rows stay empty and the question still
  // carries its text for that case.
  if (s_.roster)
    for (const StaffMember& m : s_.roster())
      rows << QVariantMap{{"name", m.name}, {"role", m.role}, {"current", current && *current == m.name}};
  const QVariantMap answerQuestion{{"title", QStringLiteral("Who is serving?")},
                                             {"rows", rows},
                                             {"none", QStringLiteral("No staff in the roster yet")},
                                             {"loggedIn", current.has_value()}};
  const std::optional<QVariant> answer = co_await scope_(ask(QStringLiteral("staff"), answerQuestion));
  if (!answer) co_return;
  // The answer is either the string logout or a map with a name. A map converts to an empty
  // string, so it passes this test.
  if (answer->toString() == QLatin1String("logout")) {
    s_.tables.setStaff(std::nullopt);
    co_return;
  }
  const QString name = answer->toMap().value(QStringLiteral("name")).toString();
  // A blank or absent name leaves the current staff as they were; only logout clears them.
  if (!name.trimmed().isEmpty()) s_.tables.setStaff(name);
}

}  // namespace tavrin::floorplan
