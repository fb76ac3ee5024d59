// The floor plan's header actions: merging the selected tables, moving or transferring a tab, separating merge
// groups and opening a second party at a table. Each changes tables only through the table store and reports
// through the floor's toast.
#include "floor/tables_screen_state.h"

#include "core/domain/format.h"
#include "core/platform/tasks.h"
#include "tables/ordered_map.h"
#include "tables/tables_state.h"

#include <algorithm>

namespace tavrin::floorplan {

// Runs the header's table changes as coroutines that ask staff first and touch the table store
// only once an answer has come back. Every question suspends the method, so tabs read before it
// are copies that may be out of date afterwards, and several steps read the store's tabs again for
// that reason. A dismissed question ends the method with nothing changed. Failed merges, moves and
// openings come back as values and end up in the toast, so success is announced only after the
// store's result has been checked.
QCoro::Task<> TablesScreenState::confirmMergeSelected() {
  QStringList list = selection_;
  // The sort compares text, not numbers: with tables 2 and 10 selected the list becomes 10, 2, and
  // 10 is the preferred target.
  list.sort();
  if (list.size() < 2) co_return;
  // The bills of the listed tables, a later tab of one table taking the earlier one's place.
  tables::OrderedMap<TableTab> bills;
  // Tables are matched by `tableKey`, so `selection_` has to hold keys in that form. A selected
  // table without an open tab gets no entry here but still joins the group.
  for (const TableTab& t : s_.tables.tabs())
    if (const QString key = tableKey(t.tableNumber); list.contains(key)) bills.put(key, t);
  QVariantMap question{{"title", QStringLiteral("Merge Tables: ") + list.join(QStringLiteral(" + "))},
                       {"text", QStringLiteral("Selected tables (") + list.join(QStringLiteral(", ")) +
                                    QStringLiteral(") will be combined into a single table group.")},
                       {"icon", QStringLiteral("link")},
                       {"cancelText", QStringLiteral("Cancel")},
                       {"confirmText", QStringLiteral("Merge")}};
  // With one bill or none there is nothing to combine, so the question carries no note about
  // bills.
  if (bills.size() >= 2) {
    question.insert(QStringLiteral("note"),
                    QStringLiteral("Open bills will be combined into Table ") + list.front() + QLatin1Char('.'));
    question.insert(QStringLiteral("noteTone"), QStringLiteral("amber"));
  }
  // Cancelling leaves merge mode and the selection as they are, so staff can adjust the choice and
  // ask again.
  const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), question));
  if (!yes || !yes->toBool()) co_return;

  QStringList failed;
  // Each failure is announced at once, and its key is also gathered for the closing toast, which
  // decides between plain success and an error by this list.
  auto fail = [&](const QString& key, const QString& why) {
    // The failure as it came: the store's words after "Exception: ".
    say(QStringLiteral("Error merging Table ") + key + QStringLiteral(": Exception: ") + why, true);
    failed << key;
  };
  // A bill closed while the question was open (paid, or closed on another till) is settled: merging it would
  // bring its orders back onto the target's bill. It is left out and named.
  auto stillOpen = [this](const TableTab& bill) {
    // The tabs are read anew on every call and compared by id, because a table closed and opened
    // again has the same number but a different bill.
    const QList<TableTab> now = s_.tables.tabs();
    return std::any_of(now.begin(), now.end(), [&](const TableTab& t) { return t.id == bill.id; });
  };
  auto gone = [](const QString& key) { return QStringLiteral("the bill of Table ") + key + QStringLiteral(" was closed meanwhile"); };
  tables::OrderedMap<TableTab> open;
  for (const auto& [key, bill] : bills) {
    if (stillOpen(bill)) open.put(key, bill);
    else fail(key, gone(key));
  }
  // The first table of the sorted list keeps its bill when that bill is still open; otherwise the
  // first remaining open bill becomes the target. When none is open the target stays empty and the
  // tables are only linked.
  std::optional<TableTab> target;
  if (const TableTab* first = open.find(list.front())) target = *first;
  else if (open.size() > 0) target = open.begin()->second;
  if (target) {
    // The target is left out by id so that it is never merged into itself. With a single open bill
    // this list is empty and the loop below does nothing.
    std::vector<std::pair<QString, TableTab>> others;
    for (const auto& [key, bill] : open)
      if (bill.id != target->id) others.emplace_back(key, bill);
    for (const auto& [key, bill] : others) {
      // Each merge waits: the next bill, or the target, may have closed meanwhile.
      if (!stillOpen(bill)) {
        fail(key, gone(key));
        continue;
      }
      // Once the target has closed, no other bill takes its place: each bill still to come is
      // recorded as failed, with the target's table given as the reason.
      if (!stillOpen(*target)) {
        fail(key, gone(target->tableNumber));
        continue;
      }
      // The merges run one after another, so the two checks above see the state the previous merge
      // left. A failure is kept as a value, which lets the loop go on to the remaining bills.
      const Kept<void> merged = co_await scope_(keepingFailure(s_.tables.mergeTable(bill, *target)));
      if (merged.failed()) fail(key, failureText(merged.text()));
    }
  }
  // Linking covers the whole selection, whatever became of the bills: tables without a bill, and
  // tables whose bill failed to merge, join the group too.
  s_.tables.linkTables(list);
  // Merge mode and the selection are reset before `rebuild` and `changed`, so that whatever is
  // redrawn from them no longer shows the finished selection.
  mergeMode_ = false;
  selection_.clear();
  rebuild();
  Q_EMIT changed();
  const QString merged = QStringLiteral("Tables merged: ") + list.join(QStringLiteral(" + "));
  // With 3, 5 and 8 selected and the bills of 5 and 8 failing, the text reads "Tables merged: 3 +
  // 5 + 8 — the bill of Table 5, Table 8 did not merge".
  if (failed.isEmpty()) say(merged);
  else
    say(merged + QStringLiteral(" — the bill of Table ") + failed.join(QStringLiteral(", Table ")) +
            QStringLiteral(" did not merge"),
        true);
}

// Asks for the tab, then for its destination, then for a confirmation. An occupied destination
// leads to a merge of the two bills, a free one to a plain move.
QCoro::Task<> TablesScreenState::showMoveOrTransferDialog() {
  const QList<TableTab> tabs = s_.tables.tabs();
  if (tabs.isEmpty()) {
    say(QStringLiteral("No active tables to move or transfer"));
    co_return;
  }
  // Each row carries the tab's id, and the answer is that id, so the choice does not depend on the
  // row's position.
  QVariantList rows;
  for (const TableTab& t : tabs)
    rows << QVariantMap{{"id", t.id},
                        {"title", QStringLiteral("Table ") + t.tableNumber},
                        {"subtitle", QStringLiteral("Total: ") + format::money(t.total, t.currency)}};
  const QVariantMap pickedQuestion{{"title", QStringLiteral("1. Select Table to Move / Transfer")},
                                                  {"rows", rows}};
  const std::optional<QVariant> picked = co_await scope_(ask(QStringLiteral("moveSource"), pickedQuestion));
  if (!picked) co_return;
  std::optional<TableTab> chosen;
  for (const TableTab& t : tabs)
    if (t.id == picked->toString()) chosen = t;
  if (!chosen) co_return;

  // The tabs are read again here, because others may have opened or closed while the first
  // question was showing.
  QList<TableTab> others;
  QSet<QString> occupied;
  for (const TableTab& t : s_.tables.tabs())
    if (t.id != chosen->id) {
      others << t;
      occupied.insert(tableKey(t.tableNumber));
    }
  // The chosen tab was skipped when `occupied` was filled, so its own table has to be excluded by
  // a separate comparison, or it would be offered as a free destination for itself.
  QList<TableDef> free;
  for (const TableDef& d : defsOf(s_.tables.tableDefs()))
    if (const QString key = tableKey(d.number); key != tableKey(chosen->tableNumber) && !occupied.contains(key)) free << d;
  const QString from = chosen->tableNumber;
  // These rows carry no id: the answer gives a position and says which of the two lists it belongs
  // to. The rows must therefore keep the same order as `others` and `free`, and neither list may
  // change before the answer is used.
  QVariantList occupiedRows;
  for (const TableTab& t : others)
    occupiedRows << QVariantMap{{"title", QStringLiteral("Table ") + t.tableNumber + QStringLiteral(" (Occupied)")},
                                {"subtitle", QStringLiteral("Bill will be added here • Table ") + from +
                                                 QStringLiteral(" will be vacated")}};
  QVariantList freeRows;
  for (const TableDef& d : free)
    freeRows << QVariantMap{{"title", QStringLiteral("Table ") + d.number + QLatin1Char(' ') +
                                          (d.name.isEmpty() ? QString() : QStringLiteral("· ") + d.name) +
                                          QStringLiteral(" (Free)")},
                            {"subtitle", QStringLiteral("Move table directly here")}};
  const QVariantMap whereQuestion{{"title", QStringLiteral("2. Where should Table ") + from + QStringLiteral(" be transferred?")},
       {"occupied", occupiedRows},
       {"free", freeRows}};
  const std::optional<QVariant> where = co_await scope_(ask(QStringLiteral("moveTarget"), whereQuestion));
  if (!where) co_return;
  const QVariantMap answer = where->toMap();
  // An answer without an index becomes -1, which fails the range check of either branch and ends
  // the method unchanged.
  const int index = answer.value(QStringLiteral("index"), -1).toInt();
  if (answer.value(QStringLiteral("occupied")).toBool()) {
    if (index < 0 || index >= others.size()) co_return;
    const TableTab target = others[index];
    const QVariantMap yesQuestion{{"title", QStringLiteral("Transfer Bill & Vacate Table")},
         {"icon", QStringLiteral("swap")},
         {"text", QStringLiteral("Table ") + from + QStringLiteral(" guests left early. Transfer their bill (") +
                      format::money(chosen->total, chosen->currency) + QStringLiteral(") to Table ") +
                      target.tableNumber + QLatin1Char('?')},
         {"note", QStringLiteral("Table ") + from + QStringLiteral(" will be VACATED immediately and freed up for new guests.")},
         {"noteTone", QStringLiteral("green")},
         {"cancelText", QStringLiteral("Cancel")},
         {"confirmText", QStringLiteral("Transfer & Vacate")},
         {"confirmTone", QStringLiteral("amber")}};
    const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), yesQuestion));
    if (!yes || !yes->toBool()) co_return;
    // The order of the arguments matters: the first bill is the one given up, the second the one
    // that receives it.
    const Kept<void> merged = co_await scope_(keepingFailure(s_.tables.mergeTable(*chosen, target)));
    if (merged.failed()) {
      say(failureText(merged.text()), true);
      co_return;
    }
    // The vacated table leaves its merge group only after the merge has succeeded. After a failure
    // the method has already returned, and the table keeps both its bill and its group.
    s_.tables.unlinkTable(from);
    say(QStringLiteral("Table ") + from + QStringLiteral(" bill transferred to Table ") + target.tableNumber +
        QStringLiteral(" and table vacated."));
    co_return;
  }
  if (index < 0 || index >= free.size()) co_return;
  const QString to = free[index].number;
  const QVariantMap yesQuestion{{"title", QStringLiteral("Move Table")},
                                               {"text", QStringLiteral("Move Table ") + from + QStringLiteral(" to Table ") +
                                                            to + QLatin1Char('?')},
                                               {"cancelText", QStringLiteral("Cancel")},
                                               {"confirmText", QStringLiteral("Move")}};
  const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), yesQuestion));
  if (!yes || !yes->toBool()) co_return;
  const Kept<void> moved = co_await scope_(keepingFailure(s_.tables.moveTable(*chosen, to)));
  if (moved.failed()) {
    say(failureText(moved.text()), true);
    co_return;
  }
  say(QStringLiteral("Table ") + from + QStringLiteral(" moved to Table ") + to);
}

// Offers merge groups to separate and open tabs to split in one sheet, then acts on the prefix of
// the answer. Separating happens at once, while splitting asks for its own confirmation.
QCoro::Task<> TablesScreenState::showSplitOrUnlinkDialog() {
  QStringList groups;
  // Each member of a group leads to that same group, so its text is kept only once: tables 3 and 5
  // linked together give one row "3 + 5", not two.
  for (const TableDef& d : defsOf(s_.tables.tableDefs()))
    if (const QStringList g = s_.tables.mergedWith(d.number); g.size() > 1)
      if (const QString text = groupText(g); !groups.contains(text)) groups << text;
  QVariantList groupRows;
  for (const QString& g : groups)
    groupRows << QVariantMap{{"text", g},
                             {"title", QStringLiteral("Separate Tables (") + g + QLatin1Char(')')},
                             {"subtitle", QStringLiteral("Unlinks the merged table group")}};
  QVariantList tabRows;
  for (const TableTab& t : s_.tables.tabs()) {
    const QString n = t.tableNumber;
    tabRows << QVariantMap{{"id", t.id},
                           {"title", QStringLiteral("Table ") + n + QStringLiteral(" (Split: ") + n +
                                         QStringLiteral(" and ") + n + QStringLiteral("A)")},
                           {"subtitle", QStringLiteral("Opens a second independent bill for the same table")}};
  }
  const QVariantMap answerQuestion{{"title", QStringLiteral("Split / Separate Tables")},
                                                  {"groups", groupRows},
                                                  {"tabs", tabRows},
                                                  {"none", QStringLiteral("No open tables to split")}};
  const std::optional<QVariant> answer = co_await scope_(ask(QStringLiteral("splitSheet"), answerQuestion));
  if (!answer) co_return;
  // The answer is a prefix followed by a group's text or a tab's id. "unlink:3 + 5" loses its
  // 7-character prefix, is cut at " + " and unlinks 3 and then 5, so the group text must keep that
  // separator.
  const QString text = answer->toString();
  if (text.startsWith(QLatin1String("unlink:"))) {
    const QString group = text.mid(7);
    for (const QString& part : group.split(QStringLiteral(" + ")))
      if (const QString member = part.trimmed(); !member.isEmpty()) s_.tables.unlinkTable(member);
    say(QStringLiteral("Tables ") + group + QStringLiteral(" separated."));
  } else if (text.startsWith(QLatin1String("split:"))) {
    const QString id = text.mid(6);
    // The tab is looked up among the tabs open now, so one closed while the sheet was showing is
    // not found and nothing happens. Returning right after the wait keeps the loop from stepping
    // on over a list read before it.
    for (const TableTab& t : s_.tables.tabs())
      if (t.id == id) {
        co_await splitTableTab(t);
        co_return;
      }
  }
}

// Takes the tab by value, since the coroutine still needs it after its waits, when the caller's
// list may be gone. The existing bill is not touched: only a new tab under a suffixed number is
// opened.
QCoro::Task<> TablesScreenState::splitTableTab(TableTab tab) {
  QStringList numbers;
  for (const TableTab& t : s_.tables.tabs()) numbers << t.tableNumber;
  // The numbers of all open tabs are handed over so that a suffix already in use can be passed by;
  // an empty result means no letter is left.
  const std::optional<QString> number = secondPartyNumber(tab.tableNumber, numbers);
  if (!number) {
    say(QStringLiteral("No letter suffixes remaining for this table"), true);
    co_return;
  }
  const QString n = tab.tableNumber;
  const QVariantMap yesQuestion{{"title", QStringLiteral("Split Table ") + n + QLatin1Char('?')},
       {"text", QStringLiteral("Table ") + n + QStringLiteral(" keeps its current bill. A new empty tab will be opened as Table ") +
                    *number + QStringLiteral(" for a second group.")},
       {"cancelText", QStringLiteral("Cancel")},
       {"confirmText", QStringLiteral("Open Table ") + *number}};
  const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), yesQuestion));
  if (!yes || !yes->toBool()) co_return;
  const Kept<TableTab> opened = co_await scope_(keepingFailure(s_.tables.openTable(*number)));
  // The value itself is tested, not just the failure, because the new tab's id is needed below to
  // open its bill.
  if (!opened.value) {
    say(failureText(opened.text()), true);
    co_return;
  }
  say(QStringLiteral("Table ") + *number + QStringLiteral(" opened (alongside Table ") + n + QLatin1Char(')'));
  openBill(opened.value->id);
}

}  // namespace tavrin::floorplan
