#pragma once
// The floor's test bench, on the table store's (tests/tables/tables_env): the store against a fake cloud on
// 127.0.0.1 (and a real shop hub where a test starts one), a counter printer on loopback, and the floor's services
// with every question answered from a script (`ScriptedAsker`) and every page it opens played by `ScriptedPages`
// (a bill opened is recorded and, when asked, run as a real bill state; the close screen, the register and the
// checkout answer what the test gives).

#include "tables_env.h"

#include "checkout/checkout_types.h"
#include "floor/floor_host.h"
#include "floor/floor_services.h"
#include "floor/table_close_state.h"
#include "floor/table_detail_state.h"
#include "floor/tables_screen_state.h"

#include <deque>
#include <functional>
#include <optional>
#include <memory>

namespace tavrin::test {

// Questions answered in order: each answer names the kind it expects; an unexpected question fails the test and is
// dismissed.
class ScriptedAsker : public checkout::CheckoutAsker {
 public:
  struct Answer {
    QString kind;
    std::optional<QVariant> value;
  };
  struct Asked {
    QString kind;
    QVariantMap data;
  };
  std::deque<Answer> script;
  QList<Asked> asked;

  // Runs as each question is asked, before it is answered: what happens elsewhere while a dialog is open.
  std::function<void(const QString& kind)> whileAsked;

  void answer(const QString& kind, std::optional<QVariant> value) { script.push_back({kind, std::move(value)}); }
  QCoro::Task<std::optional<QVariant>> ask(checkout::Question q) override;
  void show(const QString&, QObject*) override {}
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
  // The last question of a kind.
  QVariantMap last(const QString& kind) const;
  QStringList kinds() const;
};

class ScriptedPages : public floorplan::FloorPages {
 public:
  QList<floorplan::BillArgs> bills;
  QList<TableTab> closeScreens;
  QStringList registers;
  QList<checkout::CheckoutInputs> checkouts;
  // What the close screen answers.
  std::optional<QString> closeAnswer;
  // What the checkout answers (given the inputs); none: left without paying.
  std::function<std::optional<checkout::CheckoutResult>(const checkout::CheckoutInputs&)> pay;
  // A bill opened is run as a bill state on these services, and gone once this returns (none: gone at once).
  std::function<QCoro::Task<>(floorplan::BillArgs)> runBill;

  QCoro::Task<> bill(floorplan::BillArgs args) override;
  QCoro::Task<std::optional<QString>> closeScreen(TableTab tab) override;
  QCoro::Task<> addItems(QString tabId) override;
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override;
};

class FloorTest : public TablesTest {
 protected:
  FloorTest();
  ~FloorTest() override;

  // Pairs and starts the store with a dine-in service of `rate` percent.
  void startTill(double rate = 0, const Json& defs = Json::array());
  floorplan::FloorServices services();
  floorplan::TablesScreenState& floor(bool orderOnly = false, bool picking = false);
  std::unique_ptr<floorplan::TableDetailScreenState> bill(floorplan::BillArgs args);
  std::unique_ptr<floorplan::TableDetailScreenState> bill(const QString& tabId);
  // The cloud takes every table, order and table write (part payments, closes, locks).
  // The cloud takes every table write (each new tab with an id of its own) and the orders sent; `first`, when given,
  // answers a request before that.
  void cloudTakesTableWrites(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> first = {});
  int tabsTaken = 0;
  // The table definitions the cloud lists, read again by the store.
  void defineTables(const Json& defs);
  // A counter printer on loopback that the station printers know.
  void addCounterPrinter();
  // The store's tab of that table.
  std::optional<TableTab> tabAt(const QString& number);
  // Opens a table with one round of `lines` (each {name, price, qty}) sent and taken by the cloud.
  TableTab seat(const QString& number, const QList<std::tuple<QString, double, int>>& lines);
  // Toasts said by the states made here.
  QStringList toasts;
  QStringList errors;
  void hear(QObject* state);

  ScriptedAsker asker;
  ScriptedPages pages;
  FakeTcpPrinter counter;
  std::unique_ptr<floorplan::TablesScreenState> floorState;
};

}  // namespace tavrin::test
