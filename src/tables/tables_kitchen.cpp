// The kitchen tickets the table store prints by itself, and printing again the ones no printer took.

#include "tables/tables_kitchen.h"

#include "core/platform/dev_log.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "printing/tickets/kitchen_ticket.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"
#include "tables/table_drafts.h"
#include "tables/tables_context.h"

#include <QPointer>

#include <algorithm>

namespace tavrin {

namespace {

// Turns a round's lines into tickets: one per station when the till has station printers,
// otherwise a single one on the device's own roll. A ticket that failed is held in reprints_, with
// an alert text and a notification, until printAgain succeeds or clearAlert empties both.
// printDocFor builds the small document from which printRound reads the table, the ids and the
// allergens.
const QString kPrint = QStringLiteral("print");

}  // namespace

TablesKitchen::TablesKitchen(TablesContext& context, TableDrafts& drafts) : TablesPart(context), drafts_(drafts) {}

// A lookup that was set explicitly comes before the menu's. With neither, the result is an empty
// function, so callers must test it before calling.
payload::StationLookup TablesKitchen::stationLookup() const {
  if (stationOf_) return stationOf_;
  if (c_.menu) {
    // The returned function can outlive the menu. Once the menu is gone it gives no station, and
    // printRound falls back on the one in the item.
    QPointer<MenuRepo> menu(c_.menu);
    return [menu](const MenuItem& item) -> std::optional<QString> {
      if (!menu) return std::nullopt;
      return menu->stationFor(item);
    };
  }
  return {};
}

bool TablesKitchen::printsHere() const { return c_.s.session.prints() != QLatin1String("none"); }

// The arguments are taken by value because the coroutine waits for printers, and references to the
// caller's data might not last that long.
QCoro::Task<> TablesKitchen::printRound(Json printDoc, int round, QList<PosLine> lines) {
  if (c_.hubServerKnown() || !printsHere()) co_return;
  // Gathered over all rounds of the document without repeats, in the order first met: nuts, then
  // milk and nuts, gives nuts, milk.
  QStringList allergens;
  if (const Json* rounds = jr::field(printDoc, "rounds"); rounds && rounds->is_array())
    for (const Json& r : *rounds)
      if (r.is_object())
        for (const QString& a : tabs::textsOf(jr::field(r, "allergens")))
          if (!allergens.contains(a)) allergens.push_back(a);
  if (allergens.isEmpty()) {
    // The drafts are asked only when the document names no allergens, by server id or, if that is
    // empty, by client session id.
    QString key = jr::textOr(printDoc, {"serverId"});
    if (key.isEmpty()) key = jr::textOr(printDoc, {"clientSessionId"});
    allergens = drafts_.allergensForTab(key);
  }
  const QString table = jr::textOr(printDoc, {"tableNumber"});
  const QString brand = c_.s.session.branchName();
  const std::optional<QString> staff = drafts_.currentStaff();
  auto roundLine = [](const PosLine& l) { return RoundLine{l.item.name, l.displayOptions(), l.qty}; };
  // Kept to be printed again from the till's screen.
  auto failed = [this, table](const QString& detail, std::optional<QString> station, Receipt ticket, QString why) {
    printAlert_ = QStringLiteral("A kitchen ticket for ") +
                  (table == QLatin1String("Counter") ? QStringLiteral("the counter") : QStringLiteral("table ") + table) +
                  QStringLiteral(" did not print — tell the kitchen");
    reprints_.failed(std::move(station), std::move(ticket), std::move(why));
    c_.s.log.add(kPrint, QStringLiteral("Kitchen ticket FAILED"), detail, LogLevel::warn);
    notify();
  };

  // Through the till's printers whenever it has them: each station's printers (any printer the till has when no
  // printer is named for the station), the paired Star printer, and last the device's own roll; a ticket is told
  // as not printed only when none of them took it.
  if (printers_) {
    const payload::StationLookup lookup = stationLookup();
    // A list and not a map, so tickets print in the order in which the stations first appear:
    // lines for bar, grill and bar give a bar ticket with two lines, then a grill ticket.
    std::vector<std::pair<QString, std::vector<RoundLine>>> byStation;
    for (const PosLine& l : lines) {
      // Tested on the item's own station before the lookup, so a line marked none stays off the
      // tickets whatever the menu says.
      if (l.item.station == QLatin1String("none")) continue;
      const QString station = (lookup ? lookup(l.item) : std::nullopt).value_or(l.item.station);
      auto it = std::find_if(byStation.begin(), byStation.end(), [&](const auto& g) { return g.first == station; });
      if (it == byStation.end()) byStation.emplace_back(station, std::vector<RoundLine>{roundLine(l)});
      else it->second.push_back(roundLine(l));
    }
    // The printers can be deleted while a ticket is being waited for, so the pointer is tested
    // after each wait, and the remaining stations are given up if it is null.
    QPointer<StationPrinters> printers(printers_);
    for (auto& [station, group] : byStation) {
      Receipt ticket = kitchen_ticket::buildLocalRoundTicket(allergens, brand, group, round, staff, table, station);
      const PrintResult result = co_await c_.scope(printers->printForResult(station, ticket));
      if (!printers) co_return;
      if (result.outcome == PrintOutcome::printed)
        c_.s.log.add(kPrint, QStringLiteral("Kitchen ticket printed"), station + QStringLiteral(": ") + result.message);
      else if (result.outcome == PrintOutcome::unconfirmed)
        c_.s.log.add(kPrint, QStringLiteral("Kitchen ticket FAILED"), station + QStringLiteral(": ") + result.message,
                     LogLevel::warn);
      else if (printers->printers().empty())
        // No printer of the till's list was tried: why is what the device's own printer said.
        failed(result.message, station, std::move(ticket), result.message);
      else
        failed(QStringLiteral("no printer of ") + station + QStringLiteral(" took the ticket for ") + table +
                   QStringLiteral(": ") + result.message,
               station, std::move(ticket), QStringLiteral("no printer of ") + station + QStringLiteral(" took it"));
    }
    co_return;
  }
  // Without station printers the round goes on one ticket that names no station, and a failure is
  // held for reprinting without one too.
  std::vector<RoundLine> all;
  for (const PosLine& l : lines) all.push_back(roundLine(l));
  Receipt ticket = kitchen_ticket::buildLocalRoundTicket(allergens, brand, all, round, staff, table);
  const PrintResult result = co_await c_.scope(c_.s.ownRoll.print(ticket));
  if (result.outcome == PrintOutcome::printed) c_.s.log.add(kPrint, QStringLiteral("Kitchen ticket printed"), result.message);
  else if (result.outcome == PrintOutcome::unconfirmed)
    c_.s.log.add(kPrint, QStringLiteral("Kitchen ticket FAILED"), result.message, LogLevel::warn);
  else failed(result.message, std::nullopt, std::move(ticket), result.message);
}

QCoro::Task<bool> TablesKitchen::printAgain() {
  const bool done = co_await c_.scope(reprints_.printAgain(printers_, c_.s.ownRoll));
  // On success clearAlert does the notifying, and only if an alert was standing; otherwise
  // listeners are told here, as the attempt may have changed what is still held.
  if (done) {
    c_.s.log.add(kPrint, QStringLiteral("Kitchen tickets printed again"));
    clearAlert();
  } else {
    notify();
  }
  co_return done;
}

// All allergens go into a single round, which is where printRound looks for them. An empty list
// makes it ask the drafts under serverId.
Json TablesKitchen::printDocFor(const QString& table, Json serverId, const QStringList& allergens) {
  Json list = Json::array();
  for (const QString& a : allergens) list.push_back(jr::ss(a));
  Json printDoc = Json::object();
  printDoc["tableNumber"] = jr::ss(table);
  printDoc["serverId"] = std::move(serverId);
  printDoc["rounds"] = Json::array({Json{{"allergens", std::move(list)}}});
  return printDoc;
}

void TablesKitchen::clearAlert() {
  // The held tickets go even when no alert is set; only the notification depends on there having
  // been one.
  reprints_.clear();
  if (!printAlert_) return;
  printAlert_.reset();
  notify();
}

}  // namespace tavrin
