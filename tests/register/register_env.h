#pragma once
// The register's test bench: the table store's bench (a paired till against a fake cloud on 127.0.0.1, its
// device database, the own roll on the "tavrin/printer" channel, station printers on loopback) with a menu, the
// till customisation, menu arranging, the customer display over two fake monitors, and the register's questions
// and checkout answered from a script.

#include "register_fakes.h"
#include "tables_env.h"

#include "register/register_state.h"
#include "register/till/till_register_tables.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "shell/customer_display.h"
#include "support/shell/shell_bench.h"
#include "ui/menu_arrange.h"
#include "ui/shared_elements.h"
#include "ui/session_view.h"
#include "ui/till_customise.h"

#include <memory>

namespace tavrin::test {

// A small menu: plain drinks and food, an item whose options ask, one with allergens in its ingredients, a
// take-away-only item; categories grouped into food and drink.
Json registerMenu();

class RegisterTest : public TablesTest {
 protected:
  RegisterTest();
  ~RegisterTest() override;

  // Pairs the till, starts the table store and loads `menu`.
  void startTill(const Json& profile = tillProfile(), const Json& menu = registerMenu());
  // The role app starts again on the same data: a new table store (given the menu at once, as the role app does)
  // and no register screen.
  void restartTill();
  // The register's services over this till: its table store, menu, printers and customer display, the checkout
  // behind `opener` and the sales recorded by `recorder` (none: with the table store).
  RegisterServices services(CheckoutOpener* opener, SaleRecorder* recorder = nullptr);
  // A register screen with these inputs, its questions and checkout answered by `asks` and `checkout`.
  RegisterState& open(RegisterInputs inputs = {});
  // The screen goes (its draft kept), as when the tab is left.
  void close();
  const MenuItem& item(const QString& id) const;
  // A table opened here (its tab).
  TableTab openTab(const QString& number);
  // Taps a product tile and waits until the ticket changed (or the tap asked, or was refused).
  void tap(const QString& id);
  // Runs an action of the register to its end.
  void run(QCoro::Task<> task);
  // The register's short messages so far, newest last ("!" in front of the red ones).
  QStringList toasts;
  bool toasted(const QString& text) const { return toasts.contains(text) || toasts.contains(QStringLiteral("!") + text); }
  // A network printer for `station` on a loopback fake printer.
  void addPrinter(FakeTcpPrinter& printer, const QString& station);

  // The table store as the register's store of the counter's sales (made again with the store).
  std::unique_ptr<TillRegisterTables> registerTables;
  std::unique_ptr<MenuCacheStore> menuCache;
  std::unique_ptr<MenuRepo> menu;
  // Where the menu fetches its pictures ahead for offline use (none: it does not), set before `startTill`.
  PicturePrefetch* pictures = nullptr;
  // The shared elements' till customisation and menu arranging, as the screens find them.
  std::unique_ptr<SharedElements> elements;
  TillCustomise* customise = nullptr;
  MenuArrange* arrange = nullptr;
  FakeWindow window;
  std::unique_ptr<CustomerDisplay> display;
  ScriptedAsks asks;
  ScriptedCheckout checkout;
  std::unique_ptr<RegisterState> reg;
  // A register a screen owns, when the test shows one; taps go to it.
  RegisterState* screenState = nullptr;
  FakeTcpPrinter bar;
  FakeTcpPrinter counter;
};

}  // namespace tavrin::test
