/*
 * Stands up a till in the test process and drives its register: a fixed menu, the services the
 * register is built from, and shortcuts that run its coroutines to the end. startTill comes first,
 * because services, open and item dereference what it creates. open then builds the register on
 * those services, and tap and run work on it. The objects are handed references to one another, so
 * the destructor, restartTill and open take the register down before what it was built on.
 */
#include "register_env.h"

namespace tavrin::test {

Json registerMenu() {
  // Tests find products by "_id" through item() and tap(), so an id changed here breaks its
  // callers.
  return Json::parse(R"({
    "categories": [
      {"_id": "burgers", "name": "Burgers", "group": "food", "posSlot": "top", "posOrder": 1},
      {"_id": "drinks", "name": "Drinks", "group": "drink", "station": "bar", "posSlot": "side"},
      {"_id": "desserts", "name": "Desserts", "group": "food"}
    ],
    "items": [
      {"_id": "cola", "name": "Cola", "categoryId": "drinks", "price": 2.5, "takeawayPrice": 2.3, "station": "bar"},
      {"_id": "water", "name": "Water", "categoryId": "drinks", "price": 1.5, "station": "bar", "isFeatured": true},
      {"_id": "burger", "name": "Beef burger", "categoryId": "burgers", "price": 9, "takeawayPrice": 8,
       "ingredients": ["Brioche bun", "Cheddar cheese", "Beef", "Lettuce"],
       "options": [
         {"name": "Size", "displayType": "radio", "required": true,
          "values": [{"value": "Regular"}, {"value": "Large", "price": 1.5, "takeawayPrice": 1.5}]},
         {"name": "Sauces", "values": [{"value": "Ketchup"}, {"value": "Mayo"}]}]},
      {"_id": "chips", "name": "Chips", "categoryId": "burgers", "price": 3, "takeawayPrice": 2.8},
      {"_id": "tea", "name": "Tea", "categoryId": "drinks", "price": 2, "station": "bar",
       "options": [{"name": "Cup", "displayType": "radio", "values": [{"value": "Mug"}]}]},
      {"_id": "cake", "name": "Chocolate cake", "categoryId": "desserts", "price": 4,
       "ingredients": ["Chocolate sponge", "Flour", "Eggs"]},
      {"_id": "box", "name": "Party box", "categoryId": "burgers", "price": 20, "takeawayOnly": true}
    ]
  })");
}

RegisterTest::RegisterTest() {
  // The second monitor begins at x = 1280, where the first ends, so they do not overlap;
  // primaryScreen has to repeat the first rectangle.
  window.screens = {QRectF(0, 0, 1280, 800), QRectF(1280, 0, 800, 480)};
  window.primaryScreen = QRectF(0, 0, 1280, 800);
}

// The register goes before the table adapter and the elements it was given. A test that never
// called startTill has no menu, hence the check. The menu object itself goes with the members,
// ahead of menuCache, which is declared before it.
RegisterTest::~RegisterTest() {
  reg.reset();
  registerTables.reset();
  elements.reset();
  if (menu) menu->dispose();
}

void RegisterTest::startTill(const Json& profile, const Json& menuJson) {
  pair(profile);
  start();
  menuCache = std::make_unique<MenuCacheStore>(data.support());
  MenuRepoOptions mo;
  // 3'600'000 ms is an hour, so a watch at that interval does not come due during a short test.
  mo.watchMs = 3'600'000;
  menu = std::make_unique<MenuRepo>(MenuRepoServices{*session, *menuCache, prefs(), log(), http, pictures}, mo);
  Json message = Json::object();
  message["type"] = "menu";
  message["menuVersion"] = "s1700000000-1000000000-a";
  message["menu"] = menuJson;
  // Waiting here means the menu message has been handled before a test looks up its first product.
  await(menu->applyFromHub(message));
  // The role app's menu and station lookup, given to this store and to every new one.
  configure = [m = menu.get()](TablesState& t) {
    t.setMenu(m);
    t.setStationOf([m](const MenuItem& i) -> std::optional<QString> { return m->stationFor(i); });
  };
  // start() made the current store before configure was set, so it has to be configured by hand.
  configure(*tables);
  registerTables = std::make_unique<TillRegisterTables>(*tables);
  elements = std::make_unique<SharedElements>(ElementServices{prefs(), log(), clock, http, channels, brand});
  elements->setSession(session.get());
  customise = elements->tillCustomise();
  arrange = elements->menuArrange();
  display = std::make_unique<CustomerDisplay>(prefs(), &window, &window);
}

// The adapter holds on to the store that restart() replaces, so it goes first and is rebuilt on
// the new one. Menu and elements stay as they were.
void RegisterTest::restartTill() {
  reg.reset();
  registerTables.reset();
  restart();
  registerTables = std::make_unique<TillRegisterTables>(*tables);
}

// Members passed with * must exist by now; printers and display go in as plain pointers. The
// initialisers are positional and must keep the order of the RegisterServices fields.
RegisterServices RegisterTest::services(CheckoutOpener* opener, SaleRecorder* recorder) {
  return RegisterServices{*session,       *registerTables, *menu,        prefs(), log(), clock, *customise, *arrange,
                          brand,          *receiptPrinter, *starPrinting, printers.get(), display.get(), &lanRegistry,
                          opener,         recorder};
}

RegisterState& RegisterTest::open(RegisterInputs inputs) {
  // Assigning alone would build the new register while the old one still lived. References from an
  // earlier open() end here.
  reg.reset();
  reg = std::make_unique<RegisterState>(services(&checkout), std::move(inputs));
  reg->setAsks(&asks);
  QObject::connect(reg.get(), &RegisterState::toast, [this](const QString& text, bool error, int) {
    // An error "Offline" is kept as "!Offline"; toasted("Offline") finds both forms.
    toasts.append(error ? QStringLiteral("!") + text : text);
  });
  return *reg;
}

void RegisterTest::close() {
  if (reg) reg->dispose();
  reg.reset();
}

const MenuItem& RegisterTest::item(const QString& id) const {
  for (const MenuItem& m : menu->items())
    if (m.id == id) return m;
  static MenuItem none;
  // An unknown id fails the test without stopping it; the static empty item gives the returned
  // reference something to refer to.
  ADD_FAILURE() << "no item " << id.toStdString();
  return none;
}

TableTab RegisterTest::openTab(const QString& number) {
  const QString named = number;
  return await(tables->openTable(named));
}

void RegisterTest::tap(const QString& id) {
  // A register owned by a shown screen wins over reg; one of the two must be set.
  RegisterState* r = screenState ? screenState : reg.get();
  run(r->ticket().add(item(id)));
}

void RegisterTest::run(QCoro::Task<> task) { await(std::move(task)); }

void RegisterTest::addPrinter(FakeTcpPrinter& printer, const QString& station) {
  // Passing the fake's own port lets several fakes share the loopback host.
  printers->add(StationPrinter(station, printer.host(), true, {.port = int(printer.port())}));
}

}  // namespace tavrin::test
