// The kiosk customer's screens and their rules:
//  - frames at 1080 x 1920 offscreen (the 820-wide layout under one scale, as the kiosk's glass shows it), stepped
//    16 ms at a time by an animation driver of the benchmark's own, so every animation frame is drawn however slow
//    the machine: the order screen on a category of 60 item cards while three quick adds fly to the basket at once;
//    the item sheet revealing its next question and scrolling to it; the attract screen's cross-fade from one hero
//    picture to the next. Each frame's work (the animation step, then polish, synchronisation and drawing, from the
//    window's update request to the frame swapped), p50, p99 and worst. The basic render loop draws on the UI
//    thread, so each frame's work is all on it. The screens read a stand-in of the kiosk's state with the names
//    they read, as their tests do;
//  - the search per keystroke over 2,000 items in 40 categories (the rules, and the order screen's `KioskBrowse`
//    giving maps back to QML), the shown categories with the vegan page made up, and the menu read by
//    `KioskBrowse` when it changes;
//  - the option panel's one label size for a 12-value panel: the first ask, and asked again as every change of the
//    sheet asks it;
//  - the barcode reader's buffer: 1,000 scans of 200 characters, a key every 2 ms on an injected clock;
//  - 500 customers on the real `KioskState` (dining choice, items added, some with options, an allergen avoided,
//    then ready for the next customer), and 500 on the screens over the stand-in (the order screen, three quick
//    adds flying, an item's sheet answered and added, back to the attract screen): resident memory after the first
//    10 and after all of them.
#include "bench_memory.h"
#include "stepped_frames.h"
#include "qml_test_services.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "roles/kiosk/app/kiosk_scan.h"
#include "roles/kiosk/screens/browse_rules.h"
#include "roles/kiosk/screens/item_sheet_qml.h"
#include "roles/kiosk/screens/kiosk_sheet_menu.h"
#include "roles/kiosk/screens/kiosk_browse.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::bench;

namespace {

// --- the menu ----------------------------------------------------------------------------------------------------

const char* const kDishes[] = {"Chicken Wrap", "Beef Burger", "Lamb Kebab", "Falafel Box", "Halloumi Salad",
                               "Veggie Burger", "Fish Bites", "Steak Sandwich", "Loaded Fries", "Mango Lassi",
                               "Cola", "Green Tea", "Chocolate Cake", "Garlic Bread", "Spicy Wings"};
const char* const kIngredients[] = {"cheddar cheese", "lettuce", "tomato", "red onion", "garlic mayo",
                                    "chilli sauce", "wheat bun", "pickles", "mint yoghurt", "sesame"};

// 40 categories, the last eight of them children of the ninth to the sixteenth; none gathers "vegan", so the vegan page is made up.
Json menuCategories() {
  Json list = Json::array();
  for (int c = 0; c < 40; ++c) {
    Json cat{{"_id", "c" + std::to_string(c)}, {"name", "Category " + std::to_string(c)},
             {"description", "Fresh every day"}, {"sortOrder", c}};
    if (c >= 32) cat["parent"] = "c" + std::to_string(c - 24);
    if (c < 4) cat["kioskHome"] = true;
    list.push_back(std::move(cat));
  }
  return list;
}

// 2,000 items: 60 in the first category (the order screen's page), the rest spread over the other 39; every
// fifth vegan, every seventh with an option group, pictures among `pictures`.
Json menuItems(const QStringList& pictures, int count = 2000) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    const int category = i < 60 ? 0 : 1 + (i - 60) % 39;
    Json ingredients = Json::array();
    for (int k = 0; k < 4; ++k) ingredients.push_back(kIngredients[(i + k * 3) % 10]);
    Json item{{"_id", "i" + std::to_string(i)},
              {"name", std::string(kDishes[i % 15]) + " " + std::to_string(i)},
              {"description", "Made to order with " + std::string(kIngredients[i % 10])},
              {"categoryId", "c" + std::to_string(category)},
              {"price", 3.5 + i % 9},
              {"takeawayPrice", 3.25 + i % 9},
              {"ingredients", ingredients},
              {"calories", 300 + i % 500},
              {"isFeatured", i % 50 == 0}};
    if (!pictures.isEmpty()) item["image"] = pictures[i % pictures.size()].toStdString();
    if (i % 5 == 0) item["vegan"] = true;
    if (i % 11 == 0) item["allergenNames"] = Json::array({"Gluten", "Milk"});
    if (i % 7 == 0 && i >= 60)
      item["options"] = Json::array({Json{{"name", "Sauce"}, {"values", Json::array({{{"value", "Garlic"}}, {{"value", "Chilli"}}})}}});
    list.push_back(std::move(item));
  }
  return list;
}

QVariantList maps(const Json& list) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(list.dump())).toVariant().toList();
}
QList<MenuItem> readItems(const Json& list) {
  QList<MenuItem> out;
  for (const Json& m : list) out << MenuItem::fromJson(m);
  return out;
}
QList<Category> readCategories(const Json& list) {
  QList<Category> out;
  for (const Json& m : list) out << Category::fromJson(m);
  return out;
}

// A picture of its own, as a camera would give it.
QString writePicture(const QTemporaryDir& dir, int i, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor::fromHsv((i * 97) % 360, 180, 200));
  g.setColorAt(1, QColor::fromHsv((i * 97 + 140) % 360, 200, 90));
  painter.fillRect(image.rect(), g);
  for (int k = 0; k < 30; ++k)
    painter.fillRect(QRect((k * 211 + i * 37) % w, (k * 131) % h, w / 8, h / 10), QColor::fromHsv((k * 23) % 360, 90, 240));
  painter.end();
  const QString path = dir.filePath(QStringLiteral("picture-%1-%2.png").arg(w).arg(i));
  image.save(path);
  return QUrl::fromLocalFile(path).toString();
}

// The search text a customer types, one key at a time: every prefix of it.
QStringList keystrokes(const QString& text) {
  QStringList out;
  for (int n = 1; n <= text.size(); ++n) out << text.left(n);
  return out;
}

// --- the screens on the glass ------------------------------------------------------------------------------------

// The kiosk's page stack on its glass: the 820-wide layout scaled to the window's 1080 width, over a stand-in of
// the kiosk's state with the names the screens read.
const char* const kScene = R"QML(
import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

Item {
    id: scene
    width: 1080
    height: 1920

    property var menuItems: []
    property var menuCategories: []
    readonly property alias stack: stack

    QtObject {
        id: standIn
        property var items: scene.menuItems
        property var categories: scene.menuCategories
        property var avoidAllergens: []
        property string dineMode: "takeaway"
        property string currency: "GBP"
        property int cartCount: 0
        property double cartTotal: 0
        property string whoLabel: ""
        property string loyaltyCardName: "Coffee Card"
        property int payScreensOpen: 0
        property int queuedCount: 0
        property string branchName: "The Crown"
        property string firstName: ""
        property bool rewardReady: false
        property double voucherAmount: 0
        function add(item, quantity, options) {
            cartCount += quantity
            cartTotal += item.price * quantity
        }
        function clearCart() {
            cartCount = 0
            cartTotal = 0
        }
        function setQuantity(key, quantity) {}
        function toggleAllergen(name) { avoidAllergens = KioskScreens.toggledAllergen(avoidAllergens, name) }
        function setDineMode(mode) { dineMode = mode }
        function startFresh() { clearCart() }
        function refreshMenuIfChanged() {}
        function flushQueue() {}
        function flushLoyaltyStamps() {}
        function setLowered(on) {}
        function setLocale(code) {}
        function resetLocale() {}
        function applyLoyaltyCard(text) { return false }
    }

    Component {
        id: orderPage
        OrderScreen { kiosk: standIn }
    }
    Component {
        id: attractPage
        AttractScreen { kiosk: standIn }
    }
    ItemSheetOpener {
        id: opener
        kiosk: standIn
    }

    Item {
        id: glass
        width: 820
        height: scene.height * 820 / scene.width
        scale: scene.width / 820
        transformOrigin: Item.TopLeft

        StackView {
            id: stack
            anchors.fill: parent
        }
    }

    function showOrder(category) {
        stack.clear(StackView.Immediate)
        const page = stack.push(orderPage, {}, StackView.Immediate)
        page.pick(category)
        return page
    }
    function showSheet(item) {
        stack.clear(StackView.Immediate)
        return opener.showItemSheet(stack, item, "GBP")
    }
    function showAttract() {
        stack.clear(StackView.Immediate)
        return stack.push(attractPage, {}, StackView.Immediate)
    }
    // A customer's order over the attract screen: the order screen on a category, then an item's sheet over it.
    function startOrder(category) {
        standIn.setDineMode(category.length % 2 ? "eatIn" : "takeaway")
        const page = stack.push(orderPage, {}, StackView.Immediate)
        page.pick(category)
        return page
    }
    function openSheet(item) { return opener.showItemSheet(stack, item, "GBP") }
}
)QML";

struct Glass {
  QTemporaryDir dir;
  QQuickView view;
  std::unique_ptr<QObject> root;
  QQuickItem* scene = nullptr;

  Glass() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl::fromLocalFile(dir.filePath(QStringLiteral("KioskGlass.qml"))));
    root.reset(component.create());
    scene = qobject_cast<QQuickItem*>(root.get());
    if (!scene) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    view.resize(1080, 1920);
    scene->setParentItem(view.contentItem());
    view.show();
  }
  ~Glass() {
    if (scene) QMetaObject::invokeMethod(stack(), "clear");
    root.reset();
  }
  QObject* stack() const { return scene->property("stack").value<QObject*>(); }
  void setMenu(const QVariantList& items, const QVariantList& categories) {
    scene->setProperty("menuItems", items);
    scene->setProperty("menuCategories", categories);
  }
  QQuickItem* call(const char* method, const QVariant& arg = {}) {
    QVariant page;
    if (arg.isValid())
      QMetaObject::invokeMethod(scene, method, Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, arg));
    else
      QMetaObject::invokeMethod(scene, method, Q_RETURN_ARG(QVariant, page));
    return page.value<QQuickItem*>();
  }
  // Every shown item whose object name starts with `prefix`, in tree order.
  QList<QQuickItem*> findAll(const QString& prefix) const {
    QList<QQuickItem*> out, all{view.contentItem()};
    for (qsizetype k = 0; k < all.size(); ++k) {
      if (all[k]->isVisible() && all[k]->objectName().startsWith(prefix)) out << all[k];
      all += all[k]->childItems();
    }
    return out;
  }
  // No picture still loading.
  bool picturesLoaded() const {
    QList<QQuickItem*> all{view.contentItem()};
    for (qsizetype k = 0; k < all.size(); ++k) {
      if (all[k]->inherits("QQuickImage") && !all[k]->property("source").toUrl().isEmpty() &&
          all[k]->property("status").toInt() == 2)
        return false;
      all += all[k]->childItems();
    }
    return true;
  }
  // Frames until every picture of the page has loaded (not measured).
  bool settle(SteppedAnimations& driver, FrameWork& work, int frames = 30) {
    for (int f = 0; f < frames; ++f) work.step(driver, 16, false);
    const bool loaded = waitUntil([&] { return picturesLoaded(); }, 20000);
    for (int f = 0; f < 10; ++f) work.step(driver, 16, false);
    return loaded;
  }
};

QStringList cardPictures(const QTemporaryDir& dir) {
  QStringList out;
  for (int i = 0; i < 8; ++i) out << writePicture(dir, i, 800, 600);
  return out;
}

// The order screen on a category of 60 item cards: ten times, three cards added at once, their pictures flying to
// the basket together, drawn frame by frame over the 700 ms flight and a little more.
void BM_OrderScreenThreeFlightsFrames(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Glass g;
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    const Json items = menuItems(cardPictures(g.dir));
    g.setMenu(maps(items), maps(menuCategories()));
    FrameWork work(g.view);
    QQuickItem* order = g.call("showOrder", QStringLiteral("c0"));
    g.settle(driver, work);
    const QList<QQuickItem*> cards = g.findAll(QStringLiteral("kioskItemCard."));
    if (!order || cards.size() < 3) {
      state.SkipWithError("no cards on the order screen");
      driver.uninstall();
      return;
    }
    int most = 0;
    for (auto _ : state) {
      for (int round = 0; round < 10; ++round) {
        for (int c = 0; c < 3; ++c) QMetaObject::invokeMethod(cards[(round + c * 2) % cards.size()], "quickAdd");
        for (int f = 0; f < 50; ++f) {
          work.step(driver, 16);
          most = std::max(most, int(g.findAll(QStringLiteral("kioskFlight")).size()));
        }
      }
    }
    frameCounters(state, work.frames, g.view);
    state.counters["cards_made"] = double(cards.size());
    state.counters["flights_at_once"] = double(most);
    state.counters["flights_left"] = double(g.findAll(QStringLiteral("kioskFlight")).size());
  }
  driver.uninstall();
}
BENCHMARK(BM_OrderScreenThreeFlightsFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// An item of eight questions asked one at a time, each of four values (the picture in the header).
QVariant eightQuestionItem(const QString& picture) {
  Json options = Json::array();
  for (int g = 0; g < 8; ++g) {
    Json values = Json::array();
    for (int v = 0; v < 4; ++v)
      values.push_back(Json{{"value", "Choice " + std::to_string(g) + "." + std::to_string(v)}, {"price", v * 0.5}});
    options.push_back(Json{{"name", "Question " + std::to_string(g)}, {"displayType", "radio"}, {"required", true},
                           {"values", values}});
  }
  const Json item{{"_id", "q8"}, {"name", "Build your own box"}, {"price", 9.5}, {"takeawayPrice", 9},
                  {"description", "Choose each part, one at a time."}, {"image", picture.toStdString()},
                  {"calories", 820}, {"options", options}};
  return QJsonDocument::fromJson(QByteArray::fromStdString(item.dump())).toVariant();
}

// The item sheet: five times opened, its seven first questions answered one after another, each answer folding its
// panel, revealing the next question and scrolling to it, drawn frame by frame over the 320 ms scroll and more.
void BM_ItemSheetRevealAndScrollFrames(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Glass g;
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    const QVariant item = eightQuestionItem(writePicture(g.dir, 1, 1200, 900));
    g.setMenu({item}, {});
    FrameWork work(g.view);
    int revealed = 0;
    double scrolledTo = 0, contentHeight = 0;
    for (auto _ : state) {
      for (int round = 0; round < 5; ++round) {
        QQuickItem* sheet = g.call("showSheet", item);
        if (!sheet) {
          state.SkipWithError("no item sheet");
          break;
        }
        g.settle(driver, work, 10);
        for (int q = 0; q < 7; ++q) {
          QMetaObject::invokeMethod(sheet, "toggle", Q_ARG(QVariant, q), Q_ARG(QVariant, 1));
          for (int f = 0; f < 30; ++f) {
            work.step(driver, 16);
            if (const QList<QQuickItem*> flick = g.findAll(QStringLiteral("itemSheetScroll")); !flick.isEmpty()) {
              scrolledTo = std::max(scrolledTo, flick[0]->property("contentY").toDouble());
              contentHeight = flick[0]->property("contentHeight").toDouble();
            }
          }
        }
        QObject* sheetState = sheet->property("sheet").value<QObject*>();
        revealed = sheetState ? sheetState->property("askedCount").toInt() : 0;
      }
    }
    frameCounters(state, work.frames, g.view);
    state.counters["questions_asked"] = double(revealed);
    state.counters["scrolled_most_px"] = scrolledTo;
    state.counters["content_height_px"] = contentHeight;
  }
  driver.uninstall();
}
BENCHMARK(BM_ItemSheetRevealAndScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// The attract screen over four hero pictures: ten times the next one cross-fades in over 700 ms, drawn frame by
// frame, with the allergen notice, the start row and the buttons over it.
void BM_AttractCrossFadeFrames(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Glass g;
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    QStringList heroes;
    for (int i = 0; i < 4; ++i) heroes << writePicture(g.dir, 10 + i, 1080, 1440);
    Json items = menuItems(heroes, 40);
    for (Json& m : items) m["isFeatured"] = true;
    g.setMenu(maps(items), maps(menuCategories()));
    FrameWork work(g.view);
    QQuickItem* attract = g.call("showAttract");
    if (!attract) {
      state.SkipWithError("no attract screen");
      driver.uninstall();
      return;
    }
    // Every picture shown once, loaded, before the frames are counted.
    for (int i = 0; i < 4; ++i) {
      QMetaObject::invokeMethod(attract, "nextPicture");
      g.settle(driver, work, 50);
    }
    const int before = attract->property("pictureIndex").toInt();
    for (auto _ : state) {
      for (int change = 0; change < 10; ++change) {
        QMetaObject::invokeMethod(attract, "nextPicture");
        for (int f = 0; f < 50; ++f) work.step(driver, 16);
      }
    }
    frameCounters(state, work.frames, g.view);
    state.counters["pictures_moved"] = double((attract->property("pictureIndex").toInt() - before + 4) % 4);
    state.counters["heroes"] = double(attract->property("pictures").toList().size());
  }
  driver.uninstall();
}
BENCHMARK(BM_AttractCrossFadeFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- browsing rules ----------------------------------------------------------------------------------------------

const QString kTyped = QStringLiteral("chicken wrap");

// Each keystroke of "chicken wrap" over 2,000 items in 40 categories, by the rules; `/1` with milk avoided (the
// items holding it listed last).
void BM_SearchPerKeystrokeRules(benchmark::State& state) {
  const QList<MenuItem> items = readItems(menuItems({}));
  const QList<Category> shown = kiosk_screens::shownCategories(readCategories(menuCategories()), items);
  const QList<Category> top = kiosk_screens::topLevel(shown);
  const QStringList keys = keystrokes(kTyped);
  const QStringList avoid = state.range(0) == 1 ? QStringList{QStringLiteral("Milk")} : QStringList{};
  std::vector<double> times, firsts;
  qsizetype hits = 0;
  for (auto _ : state) {
    for (const QString& q : keys) {
      QElapsedTimer t;
      t.start();
      const QList<kiosk_screens::Hit> found = kiosk_screens::searchHits(top, items, q, avoid);
      times.push_back(msSince(t));
      if (q.size() == 1) firsts.push_back(times.back());
      hits = 0;
      for (const auto& h : found) hits += h.items.size();
    }
  }
  state.counters["keystroke_ms_p50"] = percentile(times, 0.5);
  state.counters["keystroke_ms_worst"] = worst(times);
  state.counters["first_key_ms_p50"] = percentile(firsts, 0.5);
  state.counters["hits_last"] = double(hits);
}
BENCHMARK(BM_SearchPerKeystrokeRules)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same through the order screen's `KioskBrowse`, as the search field's binding asks it: maps back to QML.
void BM_SearchPerKeystrokeBrowse(benchmark::State& state) {
  KioskBrowse browse;
  browse.setItems(maps(menuItems({})));
  browse.setCategories(maps(menuCategories()));
  if (state.range(0) == 1) browse.setAvoid({QStringLiteral("Milk")});
  const QStringList keys = keystrokes(kTyped);
  std::vector<double> times, firsts;
  qsizetype groups = 0;
  for (auto _ : state) {
    for (const QString& q : keys) {
      QElapsedTimer t;
      t.start();
      const QVariantList found = browse.hits(q);
      times.push_back(msSince(t));
      if (q.size() == 1) firsts.push_back(times.back());
      groups = found.size();
    }
  }
  state.counters["keystroke_ms_p50"] = percentile(times, 0.5);
  state.counters["keystroke_ms_worst"] = worst(times);
  state.counters["first_key_ms_p50"] = percentile(firsts, 0.5);
  state.counters["groups_last"] = double(groups);
}
BENCHMARK(BM_SearchPerKeystrokeBrowse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The shown categories of 40 (eight children) over 2,000 items, the vegan page made up at their end.
void BM_ShownCategoriesWithVegan(benchmark::State& state) {
  const QList<MenuItem> items = readItems(menuItems({}));
  const QList<Category> categories = readCategories(menuCategories());
  qsizetype shown = 0;
  bool vegan = false;
  for (auto _ : state) {
    const QList<Category> list = kiosk_screens::shownCategories(categories, items);
    shown = list.size();
    vegan = !list.isEmpty() && list.last().id == kiosk_screens::kVeganId;
    benchmark::DoNotOptimize(list);
  }
  state.counters["shown"] = double(shown);
  state.counters["vegan_page"] = vegan ? 1 : 0;
}
BENCHMARK(BM_ShownCategoriesWithVegan)->Unit(benchmark::kMicrosecond);

// The menu read by `KioskBrowse` when it changes: 2,000 item maps and 40 category maps, everything worked out.
void BM_BrowseMenuRead(benchmark::State& state) {
  const QVariantList items = maps(menuItems({}));
  const QVariantList categories = maps(menuCategories());
  for (auto _ : state) {
    KioskBrowse browse;
    browse.setCategories(categories);
    browse.setItems(items);
    benchmark::DoNotOptimize(browse.shown());
  }
}
BENCHMARK(BM_BrowseMenuRead)->Unit(benchmark::kMillisecond);

// --- the option panel's label size -------------------------------------------------------------------------------

QVariant twelveValueItem() {
  Json values = Json::array();
  const char* const names[] = {"Garlic mayo", "Chilli", "Sweet chilli sauce", "BBQ", "Mint yoghurt", "Ketchup",
                               "Hot sauce extra hot", "Burger sauce", "Sriracha", "Tahini", "Honey mustard", "Aioli"};
  for (const char* n : names) values.push_back(Json{{"value", n}});
  const Json item{{"_id", "s12"}, {"name", "Loaded fries"}, {"price", 4.5},
                  {"options", Json::array({Json{{"name", "Sauces"}, {"maxChoices", 3}, {"values", values}}})}};
  return QJsonDocument::fromJson(QByteArray::fromStdString(item.dump())).toVariant();
}

// The first ask on a sheet just opened on the item, at tiles 150 and 90 wide (where the size comes down).
void BM_FitOneSizeFirst(benchmark::State& state) {
  const QVariant item = twelveValueItem();
  double size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<ItemSheetState>();
    sheet->setItem(item);
    state.ResumeTiming();
    size = sheet->fontSize(0, double(state.range(0)));
    benchmark::DoNotOptimize(size);
  }
  state.counters["size"] = size;
}
BENCHMARK(BM_FitOneSizeFirst)->Arg(150)->Arg(90)->Unit(benchmark::kMicrosecond);

// Asked again for the same labels and width, as every change of the sheet asks every panel.
void BM_FitOneSizeAgain(benchmark::State& state) {
  ItemSheetState sheet;
  sheet.setItem(twelveValueItem());
  double size = sheet.fontSize(0, double(state.range(0)));
  for (auto _ : state) {
    size = sheet.fontSize(0, double(state.range(0)));
    benchmark::DoNotOptimize(size);
  }
  state.counters["size"] = size;
}
BENCHMARK(BM_FitOneSizeAgain)->Arg(150)->Arg(90)->Unit(benchmark::kMicrosecond);

// The sheets' one reading of the kiosk's menu of 2,000 item maps and 40 category maps (for the drinks and the values'
// pictures), made once per menu and shared by every sheet opened on it, and a sheet opened on it after.
void BM_ItemSheetMenuRead(benchmark::State& state) {
  const QVariant items = maps(menuItems({}));
  const QVariant categories = maps(menuCategories());
  const QVariant item = twelveValueItem();
  for (auto _ : state) {
    KioskSheetMenu menu;
    menu.setItems(items);
    menu.setCategories(categories);
    ItemSheetState sheet;
    sheet.setItem(item);
    sheet.setMenu(&menu);
    benchmark::DoNotOptimize(sheet.isDrinkQuestion(0));
  }
}
BENCHMARK(BM_ItemSheetMenuRead)->Unit(benchmark::kMillisecond);

// --- the barcode reader ------------------------------------------------------------------------------------------

// 1,000 scans of 200 characters, a key every 2 ms on the injected clock, each ended by Enter.
void BM_ScanBuffer1000Scans(benchmark::State& state) {
  QString code;
  for (int i = 0; i < 200; ++i) code += QChar(u'A' + i % 26);
  std::vector<kiosk::ScanKey> keys;
  for (QChar c : code) {
    kiosk::ScanKey k;
    k.text = QString(c);
    keys.push_back(k);
  }
  kiosk::ScanKey enter;
  enter.enter = true;
  int scans = 0, whole = 0;
  for (auto _ : state) {
    kiosk::KioskScanBuffer buffer;
    qint64 now = 0;
    scans = whole = 0;
    for (int s = 0; s < 1000; ++s) {
      for (const kiosk::ScanKey& k : keys) {
        now += 2;
        benchmark::DoNotOptimize(buffer.key(now, k));
      }
      now += 2;
      if (const std::optional<QString> got = buffer.key(now, enter)) {
        ++scans;
        whole += *got == code;
      }
      now += 1000;  // the next customer's card
    }
  }
  state.counters["scans"] = scans;
  state.counters["whole_scans"] = whole;
  state.counters["keys_per_s"] = benchmark::Counter(201000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanBuffer1000Scans)->Unit(benchmark::kMillisecond);

// --- 500 customers -----------------------------------------------------------------------------------------------

// A kiosk's state over a temporary folder, the fake clock and the graph's network (nothing is placed).
struct KioskAlone {
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
  Preferences prefs{dir.filePath("preferences.json")};
  DevLog log{prefs, clock, QString()};
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                [this]() -> DevLog& { return log; }}};
  std::unique_ptr<kiosk::KioskState> state;

  KioskAlone() {
    state = std::make_unique<kiosk::KioskState>(kiosk::KioskServices{prefs, log, clock, graph.http});
  }
  ~KioskAlone() { state.reset(); }
};

void customer(kiosk::KioskState& k, const QList<MenuItem>& items, int n) {
  k.setDineMode(n % 2 ? kiosk::DineMode::eatIn : kiosk::DineMode::takeaway);
  if (n % 4 == 0) k.toggleAllergen(QStringLiteral("Milk"));
  for (int a = 0; a < 3 + n % 3; ++a) {
    const MenuItem& item = items[(n * 37 + a * 101) % items.size()];
    QList<kiosk::SelectedOption> chosen;
    if (!item.options.isEmpty()) chosen << kiosk::SelectedOption{item.options[0].name, QStringLiteral("Garlic"), 0};
    k.add(item, 1 + a % 2, chosen);
  }
  if (n % 3 == 0 && !k.lines().isEmpty()) k.setQuantity(k.lines().first().key, 0);
  if (n % 5 == 0) k.clearCart();
  k.startFresh();
}

void BM_FiveHundredCustomersState(benchmark::State& state) {
  KioskAlone k;
  const QList<MenuItem> items = readItems(menuItems({}));
  k.state->setMenu(items, readCategories(menuCategories()));
  long first = 0, last = 0;
  int leftInBasket = 0;
  for (auto _ : state) {
    for (int n = 0; n < 500; ++n) {
      customer(*k.state, items, n);
      QCoreApplication::processEvents();
      if (n == 9) first = bench::rssKiB();
    }
    last = bench::rssKiB();
    leftInBasket = k.state->cartCount();
  }
  state.counters["rss_kib_after_10"] = double(first);
  state.counters["rss_kib_after_500"] = double(last);
  state.counters["rss_growth_kib"] = double(last - first);
  state.counters["left_in_basket"] = leftInBasket;
}
BENCHMARK(BM_FiveHundredCustomersState)->Unit(benchmark::kMillisecond)->Iterations(1);

// 500 customers (the argument) on the screens over the stand-in: each starts over the attract screen, takes the order screen on
// a category, adds three cards at once (their flights landing), answers an item's question on its sheet and adds
// it (its flight too), and starts again back to the attract screen. Frames are stepped 100 ms at a time; the
// script engine's garbage is collected before each reading, so what is counted is what stays.
void BM_FiveHundredCustomersScreens(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Glass g;
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    g.setMenu(maps(menuItems(cardPictures(g.dir))), maps(menuCategories()));
    const QVariant sauce = QJsonDocument::fromJson(R"({"_id": "i7", "name": "Wrap", "price": 6, "image": "",
      "options": [{"name": "Sauce", "displayType": "radio", "required": true,
                   "values": [{"value": "Garlic"}, {"value": "Chilli"}]}]})").toVariant();
    FrameWork work(g.view);
    QQuickItem* attract = g.call("showAttract");
    g.settle(driver, work);
    auto frames = [&](int n) {
      for (int f = 0; f < n; ++f) work.step(driver, 100, false);
    };
    auto reading = [&] {
      g.view.engine()->collectGarbage();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return bench::rssKiB();
    };
    const int customers = int(state.range(0));
    long first = 0, middle = 0, last = 0;
    int flightsLeft = 0, depthAfter = 0, stuck = 0;
    std::vector<double> orderOpen, sheetOpen, customerMs;
    for (auto _ : state) {
      for (int n = 0; n < customers; ++n) {
        QElapsedTimer whole, t;
        whole.start();
        t.start();
        QQuickItem* order = g.call("startOrder", QStringLiteral("c%1").arg(n % 8));
        orderOpen.push_back(msSince(t));
        frames(3);
        const QList<QQuickItem*> cards = g.findAll(QStringLiteral("kioskItemCard."));
        for (int c = 0; c < std::min<int>(3, int(cards.size())); ++c) QMetaObject::invokeMethod(cards[c], "quickAdd");
        frames(9);
        t.start();
        if (QQuickItem* sheet = g.call("openSheet", sauce)) {
          sheetOpen.push_back(msSince(t));
          frames(3);
          QMetaObject::invokeMethod(sheet, "toggle", Q_ARG(QVariant, 0), Q_ARG(QVariant, n % 2));
          QMetaObject::invokeMethod(sheet, "add");
          frames(9);
        }
        if (order) QMetaObject::invokeMethod(order, "startAgain");
        frames(2);
        if (g.stack()->property("currentItem").value<QQuickItem*>() != attract) ++stuck;
        customerMs.push_back(msSince(whole));
        if (n == 9) first = reading();
        if (n == customers / 2 - 1) middle = reading();
      }
      last = reading();
      flightsLeft = int(g.findAll(QStringLiteral("kioskFlight")).size());
      depthAfter = g.stack()->property("depth").toInt();
    }
    state.counters["rss_kib_after_10"] = double(first);
    state.counters["rss_kib_at_half"] = double(middle);
    state.counters["rss_kib_at_end"] = double(last);
    state.counters["rss_growth_second_half_kib"] = double(last - middle);
    state.counters["order_screen_open_ms_p50"] = percentile(orderOpen, 0.5);
    state.counters["sheet_open_ms_p50"] = percentile(sheetOpen, 0.5);
    state.counters["customer_ms_p50"] = percentile(customerMs, 0.5);
    state.counters["flights_left"] = flightsLeft;
    state.counters["stack_depth_after"] = depthAfter;
    state.counters["not_back_on_attract"] = stuck;
  }
  driver.uninstall();
}
BENCHMARK(BM_FiveHundredCustomersScreens)->Arg(40)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
