// The register over a 2,000-product, 150-category menu (four ingredients each, every tenth with option groups):
//  - one refresh of the register (the page products, or a search over the whole menu, with the counts on the ticket
//    and the allergy flags of an order with Milk): the refresh a tap runs, and a keystroke that changes the search
//    text; and the first refresh after a new menu, which also works out what is kept of the menu (once per menu);
//  - the fast-tap decision with the default options over every product: decisions per second;
//  - a change of the ticket kept as its draft while 50 drafts are kept: the user-interface thread's part (the change,
//    the draft and the grid's refresh; p50 and p99) and the time until the preferences file on disk holds it;
//  - on a real register screen drawn offscreen (1280 × 800, wide): a tap on a product tile with a 20-line ticket
//    until the next frame, the tap adding one more of a line and adding a new line, against a floor window of its
//    own (one Basic-style button whose tap changes a text, its QML compiled ahead like the application's) tapped in
//    turn in the same run; medians, the ratios to the floor, and each tap's handler alone;
//  - the search over 5,000 products: each keystroke typed into the search field until the next frame, and the
//    keystroke's handler alone (the field, the register and the bindings it wakes; p50 and p99).
//
// The windows ask for their frames as the application's do (the platform's own pace), in one process.

#include "bench_till.h"

#include "register/register_host.h"
#include "register/register_state.h"
#include "register/till/till_register_tables.h"
#include "register/rules/tap_rules.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "shell/customer_display.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_RegisterPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json bigMenu(const std::string& version, int products = 2000) {
  Json categories = Json::array();
  for (int c = 0; c < 150; ++c)
    categories.push_back(Json{{"_id", "c" + std::to_string(c)}, {"name", "Category " + std::to_string(c)},
                              {"group", c % 3 == 0 ? "drink" : "food"}, {"posSlot", c < 10 ? "top" : ""}});
  Json items = Json::array();
  for (int i = 0; i < products; ++i) {
    Json item = Json{{"_id", "i" + std::to_string(i)},
                     {"name", "Product " + std::to_string(i) + (i % 7 == 0 ? " cheese toastie" : " salad")},
                     {"categoryId", "c" + std::to_string(i % 150)},
                     {"price", 3.5 + i % 10},
                     {"ingredients", Json::array({"Bread", i % 5 == 0 ? "Cheddar cheese" : "Tomato", "Lettuce", "Onion"})}};
    if (i % 10 == 0)
      item["options"] = Json::parse(R"([{"name":"Size","displayType":"radio","required":true,"defaultValue":"Regular",
          "values":[{"value":"Regular"},{"value":"Large","price":1}]},
          {"name":"Sauces","values":[{"value":"Ketchup"},{"value":"Mayo"}]}])");
    items.push_back(std::move(item));
  }
  return Json{{"type", "menu"}, {"menuVersion", version}, {"menu", {{"categories", categories}, {"items", items}}}};
}

// A till with a big menu and the register's services.
struct RegisterTill {
  Till till;
  TablesState& tables = till.start();
  MenuCacheStore cache{till.dir.path()};
  MenuRepo menu{MenuRepoServices{*till.session, cache, till.prefs, till.log, till.graph.http}};
  SharedElements elements{ElementServices{till.prefs, till.log, till.clock, till.graph.http, till.graph.channels,
                                          till.graph.brand}};
  CustomerDisplay display{till.prefs, nullptr, nullptr};
  TillRegisterTables registerTables{tables};

  explicit RegisterTill(int products = 2000) {
    Json message = bigMenu("s1700000000-1000000000-a", products);
    await(menu.applyFromHub(message));
    tables.setMenu(&menu);
  }
  ~RegisterTill() { menu.dispose(); }
  RegisterServices services() {
    return RegisterServices{*till.session, registerTables, menu, till.prefs, till.log, till.clock,
                            *elements.tillCustomise(), *elements.menuArrange(), till.graph.brand,
                            *till.graph.receiptPrinter, *till.graph.starPrinting, till.graph.printers.get(),
                            &display};
  }
};

struct Register : RegisterTill {
  std::unique_ptr<RegisterState> reg;

  Register() {
    reg = std::make_unique<RegisterState>(services(), RegisterInputs{});
    reg->core().counterAllergens = {QStringLiteral("Milk")};
    for (int i = 0; i < 6; ++i) reg->core().appendLine(PosLine{.item = menu.items()[i * 10], .qty = 1});
  }
  ~Register() { reg.reset(); }
};

void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::size_t(q * double(ms.size() - 1))]; };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
}

void refresh(benchmark::State& state, bool search) {
  Register r;
  if (search) {
    r.reg->openSearch();
    r.reg->setSearch(QStringLiteral("product"));
  } else {
    r.reg->openPage(QStringLiteral("c7"));
  }
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    // A keystroke changes the search text (one letter off and on again); a tap's refresh keeps the page.
    if (search) r.reg->setSearch(++n % 2 ? QStringLiteral("produc") : QStringLiteral("product"));
    else r.reg->notifyChanged();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["tiles"] = double(r.reg->browse().grid().rowCount());
  report(state, std::move(ms));
}
void pageRefresh(benchmark::State& state) { refresh(state, false); }
void searchRefresh(benchmark::State& state) { refresh(state, true); }
BENCHMARK(pageRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(searchRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first refresh after a new menu: the visible categories are worked out again with it.
void refreshAfterANewMenu(benchmark::State& state) {
  Register r;
  r.reg->openSearch();
  r.reg->setSearch(QStringLiteral("product"));
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json message = bigMenu("s1700000000-" + std::to_string(1000000001 + n++) + "-a");
    await(r.menu.applyFromHub(message));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    // As the menu's change signal has it: what was worked out of the old menu goes, and the grid is worked out anew.
    r.reg->browse().menuChanged();
    r.reg->notifyChanged();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  report(state, std::move(ms));
}
BENCHMARK(refreshAfterANewMenu)->Unit(benchmark::kMillisecond)->Iterations(20);

void fastTapDecisions(benchmark::State& state) {
  Register r;
  const QList<MenuItem>& items = r.menu.items();
  std::int64_t decided = 0;
  for (auto _ : state) {
    for (const MenuItem& item : items) {
      benchmark::DoNotOptimize(reg::fastTapDecision(false, false, true, true, item));
      benchmark::DoNotOptimize(reg::defaultsFor(item));
    }
    decided += items.size();
  }
  state.SetItemsProcessed(decided);
}
BENCHMARK(fastTapDecisions)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void keepTheTicketAsADraft(benchmark::State& state) {
  Register r;
  for (int d = 0; d < 49; ++d) r.registerTables.saveDraft(QStringLiteral("tab-%1").arg(d), r.reg->core().lines);
  r.reg->ticket().parkDraft();
  r.till.prefs.flush();
  std::vector<double> uiMs;
  std::vector<double> diskMs;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    r.reg->ticket().change([&] { r.reg->core().lines[0].qty = 1 + (++n % 9); });
    uiMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    waitUntil([&] { return !r.till.prefs.dirty(); }, 5000);
    diskMs.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(diskMs.begin(), diskMs.end());
  state.counters["disk_p50_ms"] = diskMs.empty() ? 0.0 : diskMs[diskMs.size() / 2];
  state.counters["disk_p99_ms"] = diskMs.empty() ? 0.0 : diskMs[std::size_t(0.99 * double(diskMs.size() - 1))];
  state.counters["prefs_kb"] = double(QFile(r.till.prefs.path()).size()) / 1024.0;
  report(state, std::move(uiMs));
}
BENCHMARK(keepTheTicketAsADraft)->Iterations(200)->Unit(benchmark::kMillisecond);

// --- the screen ----------------------------------------------------------------------------------------------------

// The time from `act` until the window has put out its next frame.
double toNextFrame(QQuickWindow& window, const std::function<void()>& act) {
  std::atomic<bool> framed{false};
  const QMetaObject::Connection link = QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window, [&framed] { framed = true; }, Qt::DirectConnection);
  QElapsedTimer timer;
  timer.start();
  act();
  while (!framed && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  QObject::disconnect(link);
  return ms;
}

// Lets what a change started finish: events until no frame followed for a while.
void settle(QQuickWindow& window) {
  std::atomic<int> frames{0};
  const QMetaObject::Connection link = QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
  QElapsedTimer quiet;
  quiet.start();
  int seen = 0;
  while (quiet.elapsed() < 30) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (frames != seen) {
      seen = frames;
      quiet.restart();
    }
  }
  QObject::disconnect(link);
}

// A tap as the platform delivers it (never taken for a double click).
void tapAt(QQuickWindow& window, QPointF at) { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at.toPoint()); }

void keyInto(QQuickWindow& window, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QGuiApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QGuiApplication::sendEvent(&window, &release);
}

QQuickItem* findItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted) {
  if (!item) return nullptr;
  if (wanted(item)) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, wanted)) return found;
  return nullptr;
}

QPointF centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// A register screen drawn offscreen over a till, its register made through the register host.
struct RegisterScreen {
  RegisterTill& till;
  QQuickView view;
  std::unique_ptr<RegisterHost> host;
  std::unique_ptr<QQuickItem> screen;
  RegisterState* reg = nullptr;

  explicit RegisterScreen(RegisterTill& t) : till(t) {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    qml_services::attachBrand(*view.engine(), till.till.graph.brand);
    qml_services::attachElements(*view.engine(), till.elements);
    view.resize(1280, 800);
    view.contentItem()->setSize(QSizeF(1280, 800));
    view.show();
    QQmlComponent component(view.engine());
    component.setData("import Tavrin.Register\nRegisterScreen {}\n", QUrl(QStringLiteral("qrc:/bench-register.qml")));
    if (component.isError()) qFatal("%s", qPrintable(component.errorString()));
    screen.reset(qobject_cast<QQuickItem*>(component.beginCreate(view.engine()->rootContext())));
    host = std::make_unique<RegisterHost>(till.services());
    reg = host->openFor(screen.get(), RegisterInputs{});
    screen->setProperty("register", QVariant::fromValue<QObject*>(reg));
    component.completeCreate();
    screen->setParentItem(view.contentItem());
    screen->setSize(QSizeF(1280, 800));
  }
  ~RegisterScreen() {
    screen.reset();
    host.reset();
  }
  QQuickItem* tile(const QString& id) {
    return findItem(view.contentItem(), [&](QQuickItem* i) {
      return i->isVisible() && i->property("itemId").toString() == id && i->width() > 0;
    });
  }
};

// The floor: a bare window with one button, its QML compiled ahead.
struct Floor {
  QQuickView view;
  QQuickItem* button = nullptr;
  Floor() {
    view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/BenchFloor/floor/TapFloor.qml")));
    if (view.status() != QQuickView::Ready) qFatal("the floor window did not load");
    view.resize(1280, 800);
    view.show();
    button = findItem(view.rootObject(), [](QQuickItem* i) { return i->objectName() == QLatin1String("floor.button"); });
    waitUntil([&] { return view.isExposed(); });
    settle(view);
  }
};

// A tap until the next frame, and the tap's handler alone.
struct Tapped {
  double frameMs = 0;
  double handlerMs = 0;
};
Tapped tapTimed(QQuickWindow& window, QPointF at) {
  Tapped out;
  out.frameMs = toNextFrame(window, [&] {
    QElapsedTimer handler;
    handler.start();
    tapAt(window, at);
    out.handlerMs = double(handler.nsecsElapsed()) / 1e6;
  });
  return out;
}

double median(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// A tap on a product tile until the next frame, with 20 lines on the ticket, against the floor in turn.
void tapToNextFrame(benchmark::State& state) {
  RegisterTill till;
  Floor floor;
  RegisterScreen s(till);
  // 20 lines: 19 products of other pages and the page's first product, plain, fifth from the top.
  const QList<MenuItem>& items = till.menu.items();
  for (int i = 0; i < 20; ++i) {
    const MenuItem& item = i == 4 ? items[7] : items[1 + i * 11];
    s.reg->core().appendLine(PosLine{.item = item, .qty = 1 + i % 3});
  }
  s.reg->openPage(QStringLiteral("c7"));
  waitUntil([&] { return s.tile(QStringLiteral("i7")) && s.tile(QStringLiteral("i157")); });
  settle(s.view);
  // Each kind of tap: its frames and its handler's times.
  struct Taps {
    std::vector<double> frameMs, handlerMs;
    void add(const Tapped& t) {
      frameMs.push_back(t.frameMs);
      handlerMs.push_back(t.handlerMs);
    }
  } floorTaps, more, added;
  const QPointF button = centreOf(floor.button);
  const QPointF moreAt = centreOf(s.tile(QStringLiteral("i7")));
  const QPointF addedAt = centreOf(s.tile(QStringLiteral("i157")));
  // A tap on the floor, then one on the register, whose line is stepped back after the frame.
  auto inTurn = [&](Taps& taps, QPointF at, int line) {
    floorTaps.add(tapTimed(floor.view, button));
    settle(floor.view);
    taps.add(tapTimed(s.view, at));
    settle(s.view);
    s.reg->stepLine(line, -1);
    settle(s.view);
  };
  for (auto _ : state) {
    for (int round = 0; round < 40; ++round) {
      inTurn(more, moreAt, 4);     // one more of the page's first product (its line is on the ticket)
      inTurn(added, addedAt, 20);  // a product not on the ticket: a 21st line
    }
  }
  if (s.reg->core().lines.size() != 20 || s.reg->core().lines[4].qty != 2)
    state.SkipWithError("the taps did not reach the ticket");
  const double f = median(floorTaps.frameMs);
  state.counters["floor_ms"] = f;
  state.counters["one_more_ms"] = median(more.frameMs);
  state.counters["new_line_ms"] = median(added.frameMs);
  state.counters["one_more_ratio"] = f > 0 ? median(more.frameMs) / f : 0;
  state.counters["new_line_ratio"] = f > 0 ? median(added.frameMs) / f : 0;
  state.counters["floor_handler_ms"] = median(floorTaps.handlerMs);
  state.counters["one_more_handler_ms"] = median(more.handlerMs);
  state.counters["new_line_handler_ms"] = median(added.handlerMs);
}
BENCHMARK(tapToNextFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keystrokes typed into the search field over 5,000 products, each until the next frame, and the register's part.
void searchKeystrokes(benchmark::State& state) {
  RegisterTill till(5000);
  RegisterScreen s(till);
  s.reg->openSearch();
  QQuickItem* field = nullptr;
  waitUntil([&] {
    field = findItem(s.view.contentItem(), [](QQuickItem* i) {
      return i->isVisible() && i->objectName() == QLatin1String("register.search");
    });
    return field != nullptr;
  });
  if (!field) {
    state.SkipWithError("no search field");
    return;
  }
  field->forceActiveFocus();
  settle(s.view);
  std::vector<double> frameMs, handlerMs;
  const QStringList words{QStringLiteral("cheese toastie"), QStringLiteral("product 12"), QStringLiteral("salad")};
  for (auto _ : state) {
    for (int round = 0; round < 4; ++round) {
      for (const QString& word : words) {
        auto stroke = [&](int key, const QString& text) {
          frameMs.push_back(toNextFrame(s.view, [&] {
            QElapsedTimer handler;
            handler.start();
            keyInto(s.view, key, text);
            handlerMs.push_back(double(handler.nsecsElapsed()) / 1e6);
          }));
          settle(s.view);
        };
        for (const QChar c : word) stroke(c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
        for (qsizetype i = 0; i < word.size(); ++i) stroke(Qt::Key_Backspace, QString());
      }
    }
  }
  if (!s.reg->core().search.isEmpty()) state.SkipWithError("the keystrokes did not reach the search");
  auto at = [](std::vector<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[std::size_t(q * double(ms.size() - 1))];
  };
  state.counters["products"] = double(till.menu.items().size());
  state.counters["keystrokes"] = double(frameMs.size());
  state.counters["frame_p50_ms"] = at(frameMs, 0.5);
  state.counters["frame_p99_ms"] = at(frameMs, 0.99);
  state.counters["handler_p50_ms"] = at(handlerMs, 0.5);
  state.counters["handler_p99_ms"] = at(handlerMs, 0.99);
}
BENCHMARK(searchKeystrokes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
