// The kiosk's checkout, pay screen and sheets over a real kiosk state (a paired kiosk against the fake device API
// and card machine on 127.0.0.1):
//  - frames at 1080 x 1920 offscreen (the 820-wide layout under one scale, as the kiosk's glass shows it), stepped
//    16 ms at a time by the benchmark's own animation driver: the checkout of 30 lines with its suggested extras
//    scrolled down to its end and back as a finger drags it, and the scan sheet rising with its join code and
//    closing again, ten times;
//  - the shared QR item's work for a join address of 200 characters: the matrix encoded, the modules' squares laid
//    out, and the whole painted at the sheet's size on the kiosk's glass;
//  - 500 open/close cycles of the checkout, the scan and voucher sheets over it, and the pay screen (a card sale
//    started at the machine and cancelled by closing): resident memory after the first 10 and after all of them,
//    the script engine's garbage collected before each reading, and the timers still alive and still running
//    afterwards (every QObject made or destroyed is seen through Qt's object hooks).
#include "bench_memory.h"
#include "stepped_frames.h"
#include "kiosk_state/kiosk_env.h"
#include "qml_test_services.h"
#include "roles/kiosk/checkout/checkout_link.h"
#include "roles/kiosk/checkout/checkout_state.h"
#include "ui/qr_code_item.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskCheckoutPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPayPlugin)

// Qt's hooks for tools that follow objects: every QObject's construction and destruction is told to them.
Q_CORE_EXPORT extern quintptr qtHookData[];

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::bench;

namespace {

// --- every live object, to count the timers left ---------------------------------------------------------------

class LiveObjects {
 public:
  static LiveObjects& get() {
    static LiveObjects live;
    return live;
  }
  void install() {
    previousAdd_ = reinterpret_cast<Hook>(qtHookData[kAdd]);
    previousRemove_ = reinterpret_cast<Hook>(qtHookData[kRemove]);
    qtHookData[kAdd] = reinterpret_cast<quintptr>(&added);
    qtHookData[kRemove] = reinterpret_cast<quintptr>(&removed);
  }
  void uninstall() {
    qtHookData[kAdd] = reinterpret_cast<quintptr>(previousAdd_);
    qtHookData[kRemove] = reinterpret_cast<quintptr>(previousRemove_);
    QMutexLocker lock(&mutex_);
    objects_.clear();
  }
  // How many objects of each class of this thread are alive now.
  QHash<QByteArray, int> classes() {
    QList<QObject*> all;
    {
      QMutexLocker lock(&mutex_);
      all = objects_.values();
    }
    QHash<QByteArray, int> out;
    for (QObject* o : all)
      if (o->thread() == QThread::currentThread()) ++out[QByteArray(o->metaObject()->className())];
    return out;
  }
  struct Timers {
    int alive = 0;
    int running = 0;
    QStringList runningNames;
  };
  // The timer objects alive now (QTimer and QML's Timer), and those of them running. Only objects of this thread
  // are asked, after construction has ended.
  Timers timers() {
    QList<QObject*> all;
    {
      QMutexLocker lock(&mutex_);
      all = objects_.values();
    }
    Timers t;
    for (QObject* o : all) {
      if (o->thread() != QThread::currentThread()) continue;
      const char* name = o->metaObject()->className();
      const bool qtTimer = o->inherits("QTimer");
      const bool qmlTimer = qstrcmp(name, "QQmlTimer") == 0;
      if (!qtTimer && !qmlTimer) continue;
      ++t.alive;
      const bool running = qtTimer ? static_cast<QTimer*>(o)->isActive() : o->property("running").toBool();
      if (running) {
        ++t.running;
        QObject* owner = o->parent();
        t.runningNames << QStringLiteral("%1 of %2").arg(QString::fromLatin1(name),
                                                          owner ? QString::fromLatin1(owner->metaObject()->className())
                                                                : QStringLiteral("nothing"));
      }
    }
    return t;
  }

 private:
  using Hook = void (*)(QObject*);
  static constexpr int kAdd = 3, kRemove = 4;  // QHooks::AddQObject, QHooks::RemoveQObject
  static void added(QObject* o) {
    LiveObjects& l = get();
    {
      QMutexLocker lock(&l.mutex_);
      l.objects_.insert(o);
    }
    if (l.previousAdd_) l.previousAdd_(o);
  }
  static void removed(QObject* o) {
    LiveObjects& l = get();
    {
      QMutexLocker lock(&l.mutex_);
      l.objects_.remove(o);
    }
    if (l.previousRemove_) l.previousRemove_(o);
  }
  QMutex mutex_;
  QSet<QObject*> objects_;
  Hook previousAdd_ = nullptr;
  Hook previousRemove_ = nullptr;
};

// --- the kiosk -------------------------------------------------------------------------------------------------

// A join address of 200 characters.
QString joinAddress() {
  QString url = QStringLiteral("https://join.thecrown.example/loyalty/signup?branch=crown-high-street&source=kiosk&ref=");
  for (int i = 0; url.size() < 200; ++i) url += QChar(u'a' + i % 26);
  return url;
}

// The kiosk state's test bench as a benchmark holds it: paired, paying first, the shop's loyalty card on with a join
// address of 200 characters; 30 mains and 8 drinks on a cross-sell page, 30 lines of mains in the basket, held for
// payment as the checkout leaves it; the machine taking a sale and answering every status read with "pending".
class Kiosk : public KioskTest {
 public:
  Kiosk() {
    menu.clear();
    for (int i = 0; i < 30; ++i)
      menu << dish(QStringLiteral("m%1").arg(i), QStringLiteral("Main dish number %1").arg(i), 4.5 + i % 7);
    for (int i = 0; i < 8; ++i)
      menu << dish(QStringLiteral("d%1").arg(i), QStringLiteral("Drink %1").arg(i), 1.5 + i % 3, QStringLiteral("c2"));
    categories[1].crossSell = true;
    Json profile = kioskProfile(std::nullopt, true);
    profile["branch"]["loyaltyCard"] = true;
    profile["branch"]["loyaltyJoinUrl"] = jr::ss(joinAddress());
    pair(profile);
    await(session->refreshMaster());
    start();
    for (int i = 0; i < 30; ++i) state->add(menu[i], 1 + i % 3, {});
    await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
    cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-1"}}, 202));
    cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json({{"status", "pending"}}));
    cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::json({{"ok", true}}));
    checkout = std::make_unique<KioskCheckoutLink>(KioskCheckoutServices{*state, clock, log()});
  }
  ~Kiosk() override {
    checkout.reset();
    idle();
  }
  std::unique_ptr<KioskCheckoutLink> checkout;
  using KioskTest::idle;
  using KioskTest::requests;
  using KioskTest::cloud;
  using KioskTest::state;

 private:
  void TestBody() override {}
};

// The kiosk's pages on its glass: the 820-wide layout scaled to the window's 1080 width, the sheets over it.
const char* const kScene = R"QML(
import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.KioskCheckout
import Tavrin.KioskPay

Item {
    id: scene
    width: 1080
    height: 1920

    property QtObject kioskState: null
    // What the checkout finds above it of the kiosk role app: its link ("checkout").
    property QtObject app: null
    readonly property alias stack: stack
    readonly property alias sheets: kioskSheets

    Component {
        id: checkoutPage
        CheckoutScreen { sheets: kioskSheets }
    }
    Component {
        id: payPage
        PayScreen { sheets: kioskSheets }
    }

    Item {
        id: glass
        width: 820
        height: scene.height * 820 / scene.width
        scale: scene.width / 820
        transformOrigin: Item.TopLeft

        Rectangle { anchors.fill: parent; color: AppPalette.kioskCream }
        StackView {
            id: stack
            anchors.fill: parent
            initialItem: Rectangle { objectName: "orderPage"; color: AppPalette.kioskCream }
        }
        KioskSheets {
            id: kioskSheets
            anchors.fill: parent
            kioskState: scene.kioskState
        }
    }

    function openCheckout() {
        return stack.push(checkoutPage, { kiosk: scene.kioskState }, StackView.Immediate)
    }
    function openPay() {
        return stack.push(payPage, { kioskState: scene.kioskState, name: "Sam", amount: scene.kioskState.payable },
                          StackView.Immediate)
    }
    function back() { stack.pop(null, StackView.Immediate) }
    function ask(name) { return kioskSheets[name]() }
    function sheet() { return kioskSheets.current }
}
)QML";

struct Glass {
  QQuickView view;
  std::unique_ptr<QObject> root;
  QQuickItem* scene = nullptr;
  QStringList warnings;
  QObject app;  // the role app as the checkout reads it

  explicit Glass(Kiosk& k) {
    app.setProperty("checkout", QVariant::fromValue<QObject*>(k.checkout.get()));
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    QObject::connect(view.engine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
      for (const QQmlError& w : list) warnings << w.toString();
    });
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl(QStringLiteral("qrc:/kiosk_checkout_bench.qml")));
    root.reset(component.createWithInitialProperties(
        {{QStringLiteral("kioskState"), QVariant::fromValue<QObject*>(k.state.get())},
         {QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)}}));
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
    if (scene) QMetaObject::invokeMethod(scene, "back");
    root.reset();
  }
  QQuickItem* call(const char* name) {
    QVariant out;
    QMetaObject::invokeMethod(scene, name, Q_RETURN_ARG(QVariant, out));
    return out.value<QQuickItem*>();
  }
  QObject* stack() const { return scene->property("stack").value<QObject*>(); }
  QObject* sheet() {
    QVariant out;
    QMetaObject::invokeMethod(scene, "sheet", Q_RETURN_ARG(QVariant, out));
    return out.value<QObject*>();
  }
  void ask(const char* name) {
    QVariant out;
    QMetaObject::invokeMethod(scene, "ask", Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, QString::fromLatin1(name)));
  }
  // The first visible item of the window named `name`, pages and the overlay's sheets included.
  QQuickItem* find(const QString& name) const {
    QList<QQuickItem*> all{view.contentItem()};
    for (qsizetype k = 0; k < all.size(); ++k) {
      if (all[k]->isVisible() && all[k]->objectName() == name) return all[k];
      all += all[k]->childItems();
    }
    return nullptr;
  }
};

void frames(SteppedAnimations& driver, FrameWork& work, int n, bool record = false) {
  for (int f = 0; f < n; ++f) work.step(driver, 16, record);
}

// The checkout of 30 lines and six suggestions: five times dragged down 24 px a frame to its end and back.
void BM_CheckoutScrollFrames(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Kiosk k;
    Glass g(k);
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    FrameWork work(g.view);
    QQuickItem* page = g.call("openCheckout");
    frames(driver, work, 30);
    QQuickItem* list = g.find(QStringLiteral("checkoutList"));
    if (!page || !list) {
      state.SkipWithError("no checkout list");
      driver.uninstall();
      return;
    }
    const double end = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
    double most = 0;
    for (auto _ : state) {
      for (int round = 0; round < 5; ++round) {
        for (double y = 0; y <= end; y += 24) {
          list->setProperty("contentY", y);
          work.step(driver, 16);
          most = std::max(most, list->property("contentY").toDouble());
        }
        for (double y = end; y >= 0; y -= 24) {
          list->setProperty("contentY", y);
          work.step(driver, 16);
        }
      }
    }
    frameCounters(state, work.frames, g.view);
    QObject* checkout = page->property("state").value<QObject*>();
    state.counters["lines"] = checkout ? double(checkout->property("lines").toList().size()) : 0;
    state.counters["suggestions"] = checkout ? double(checkout->property("suggestions").toList().size()) : 0;
    state.counters["scrolled_px"] = most;
    state.counters["qml_warnings"] = double(g.warnings.size());
  }
  driver.uninstall();
}
BENCHMARK(BM_CheckoutScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// The scan sheet over the checkout, ten times: it rises with its join code (200 characters), is drawn frame by
// frame over its opening and a little more, and closes again.
void BM_ScanSheetOpenFrames(benchmark::State& state) {
  SteppedAnimations driver;
  driver.install();
  {
    Kiosk k;
    Glass g(k);
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      return;
    }
    FrameWork work(g.view);
    g.call("openCheckout");
    frames(driver, work, 30);
    int withCode = 0, modules = 0;
    std::vector<double> firstFrames;
    for (auto _ : state) {
      for (int round = 0; round < 10; ++round) {
        const std::size_t at = work.frames.size();
        g.ask("showCardSheet");
        frames(driver, work, 40, true);
        if (work.frames.size() >= at + 3)
          firstFrames.push_back(*std::max_element(work.frames.begin() + std::ptrdiff_t(at), work.frames.begin() + std::ptrdiff_t(at + 3)));
        QObject* sheet = g.sheet();
        QQuickItem* code = g.find(QStringLiteral("qrCode"));
        if (code && code->isVisible() && code->property("valid").toBool()) {
          ++withCode;
          modules = code->property("modules").toInt();
        }
        if (sheet) QMetaObject::invokeMethod(sheet, "close");
        frames(driver, work, 30);
      }
    }
    frameCounters(state, work.frames, g.view);
    // The frames that show the sheet and its code (the worst of an opening's first three): the first opening's, and
    // the other openings' worst.
    state.counters["opening_frame_ms_first"] = firstFrames.empty() ? 0 : firstFrames.front();
    state.counters["opening_frame_ms_later_worst"] =
        firstFrames.size() < 2 ? 0 : worst(std::vector<double>(firstFrames.begin() + 1, firstFrames.end()));
    state.counters["sheets_with_code"] = withCode;
    state.counters["qr_modules"] = modules;
    state.counters["qml_warnings"] = double(g.warnings.size());
  }
  driver.uninstall();
}
BENCHMARK(BM_ScanSheetOpenFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- the QR item -------------------------------------------------------------------------------------------------

// The matrix of a 200-character join address: byte mode, level M, the smallest version that holds it.
void BM_QrMatrixJoinAddress(benchmark::State& state) {
  const QString url = joinAddress();
  int modules = 0;
  for (auto _ : state) {
    const std::optional<QrModules> code = qr::encode(url);
    modules = code ? int(code->size()) : 0;
    benchmark::DoNotOptimize(code);
  }
  state.counters["modules"] = modules;
  state.counters["characters"] = double(url.size());
}
BENCHMARK(BM_QrMatrixJoinAddress)->Unit(benchmark::kMicrosecond);

// The item's squares and paint of that address at 104 logical pixels, and at the glass's scale of 1080/820.
void BM_QrPaintJoinAddress(benchmark::State& state) {
  const double px = double(state.range(0));
  QrCode item;
  item.setData(joinAddress());
  item.setOverlap(0.3);
  item.setSize(QSizeF(px, px));
  QImage image{int(px), int(px), QImage::Format_ARGB32_Premultiplied};
  qsizetype squares = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  if (const std::optional<QrModules> code = qr::encode(joinAddress())) squares = QrCode::squares(*code, px, 0.3).size();
  state.counters["dark_modules"] = double(squares);
  state.counters["valid"] = item.valid() ? 1 : 0;
}
BENCHMARK(BM_QrPaintJoinAddress)->Arg(104)->Arg(137)->Unit(benchmark::kMicrosecond);

// --- 500 cycles ----------------------------------------------------------------------------------------------------

// Open and close, the argument's times: the checkout (a few frames), the scan sheet over it (opened, drawn, closed),
// the voucher sheet (the same), back to the order page; then the pay screen (its sale started at the machine, a
// status read or more) and back, which cancels the sale.
void BM_OpenCloseCycles(benchmark::State& state) {
  LiveObjects::get().install();
  SteppedAnimations driver;
  driver.install();
  {
    Kiosk k;
    Glass g(k);
    if (!g.scene) {
      state.SkipWithError("the scene did not load");
      driver.uninstall();
      LiveObjects::get().uninstall();
      return;
    }
    FrameWork work(g.view);
    frames(driver, work, 5);
    auto reading = [&] {
      g.view.engine()->collectGarbage();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return rssKiB();
    };
    auto sheetCycle = [&](const char* name) {
      g.ask(name);
      frames(driver, work, 16);
      if (QObject* sheet = g.sheet()) QMetaObject::invokeMethod(sheet, "close");
      frames(driver, work, 16);
    };
    const LiveObjects::Timers before = LiveObjects::get().timers();
    const int cycles = int(state.range(0));
    long first = 0, middle = 0, last = 0;
    int sheetsLeft = 0, depth = 0, saleRequests = 0, cancels = 0;
    LiveObjects::Timers after;
    QHash<QByteArray, int> classesFirst, classesLast;
    for (auto _ : state) {
      for (int n = 0; n < cycles; ++n) {
        g.call("openCheckout");
        frames(driver, work, 4);
        sheetCycle("showCardSheet");
        sheetCycle("showVoucherSheet");
        QMetaObject::invokeMethod(g.scene, "back");
        frames(driver, work, 2);
        const int sales = k.requests("POST", "/api/device/terminal/sale");
        g.call("openPay");
        if (waitUntil([&] { return k.requests("POST", "/api/device/terminal/sale") > sales; }, 5000)) ++saleRequests;
        frames(driver, work, 4);
        QMetaObject::invokeMethod(g.scene, "back");
        frames(driver, work, 2);
        k.idle();
        // The fake machine's record of requests is the bench's, not the kiosk's: it is not counted as memory.
        cancels += k.requests("POST", "/api/device/terminal/cancel");
        k.cloud.clearRequests();
        if (n == 9) {
          first = reading();
          classesFirst = LiveObjects::get().classes();
        }
        if (n == cycles / 2 - 1) middle = reading();
      }
      last = reading();
      frames(driver, work, 4);
      k.idle();
      after = LiveObjects::get().timers();
      classesLast = LiveObjects::get().classes();
      sheetsLeft = g.sheet() ? 1 : 0;
      depth = g.stack()->property("depth").toInt();
    }
    state.counters["rss_kib_after_10"] = double(first);
    state.counters["rss_kib_at_half"] = double(middle);
    state.counters["rss_kib_at_end"] = double(last);
    state.counters["rss_growth_kib"] = double(last - first);
    state.counters["rss_growth_second_half_kib"] = double(last - middle);
    state.counters["timers_alive_before"] = before.alive;
    state.counters["timers_running_before"] = before.running;
    state.counters["timers_alive_after"] = after.alive;
    state.counters["timers_running_after"] = after.running;
    state.counters["sheet_left_open"] = sheetsLeft;
    state.counters["stack_depth_after"] = depth;
    state.counters["sales_started"] = saleRequests;
    state.counters["cancels_sent"] = cancels;
    state.counters["qml_warnings"] = double(g.warnings.size());
    int objectsFirst = 0, objectsLast = 0;
    QStringList grown;
    for (auto it = classesFirst.cbegin(); it != classesFirst.cend(); ++it) objectsFirst += it.value();
    for (auto it = classesLast.cbegin(); it != classesLast.cend(); ++it) {
      objectsLast += it.value();
      if (it.value() > classesFirst.value(it.key()))
        grown << QStringLiteral("%1 +%2").arg(QString::fromLatin1(it.key())).arg(it.value() - classesFirst.value(it.key()));
    }
    state.counters["objects_after_10"] = objectsFirst;
    state.counters["objects_at_end"] = objectsLast;
    if (!grown.isEmpty()) qWarning("objects grown since the tenth cycle: %s", qPrintable(grown.join(", ")));
    if (!after.runningNames.isEmpty()) qWarning("running after the cycles: %s", qPrintable(after.runningNames.join(", ")));
    if (!g.warnings.isEmpty()) qWarning("%s", qPrintable(g.warnings.mid(0, 5).join('\n')));
  }
  driver.uninstall();
  LiveObjects::get().uninstall();
}
BENCHMARK(BM_OpenCloseCycles)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
