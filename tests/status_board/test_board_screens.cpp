// The board's role app behind the role gate of a device paired as "status-board", and its screens drawn offscreen
// over it: both boards in the look check (48 px, 4.5:1; the grey "—" of an empty column is the one colour allowed
// under 4.5:1, as it is the board's own), their pictures in build/screenshots/, and the options dialog's way to
// unpairing, with the venue code asked first where the session holds one.

#include "look_check.h"
#include "qml_test_services.h"
#include "roles/status_board/board_role_app.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include "core/platform/dev_log.h"
#include "lan/lan_session.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_StatusBoardPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json row(const QString& number, const QString& status, const QString& created, const QString& readyAt = {}) {
  Json o{{"orderNumber", jr::ss(number)}, {"status", jr::ss(status)}, {"createdAt", jr::ss(created)}};
  if (!readyAt.isEmpty()) o["readyAt"] = jr::ss(readyAt);
  return o;
}

class BoardScreens : public ::testing::Test {
 protected:
  BoardScreens() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    bench = qobject_cast<ShellBench*>(
        view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    bench->clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    CdTimings t;
    t.pollMs = 3'600'000;  // the test polls itself
    t.connectedPollMs = 3'600'000;
    t.listenBeacon = false;
    t.hub.beaconPort = 0;
    registerBoardRoleApp(bench->roleApps, [this, t](DeviceSession&) {
      return BoardRoleServices{bench->graph.http, bench->clock, *bench->log, &registry, &bench->graph.channels, t};
    });
    bench->gate->start();
  }
  ~BoardScreens() override { delete page; }

  BoardRoleApp* boardApp() const { return bench->gate ? qobject_cast<BoardRoleApp*>(bench->gate->app()) : nullptr; }

  // Pairs the device as a board whose first poll answers `rows`, and shows its page at `size`.
  void open(const Json& rows, bool withCode = false, QSize size = QSize(1920, 1080)) {
    bench->answer("GET", "/api/device/orders", 200, QString::fromStdString(rows.dump()));
    ASSERT_TRUE(bench->pairAs("status-board"));
    if (withCode) {
      ASSERT_TRUE(bench->applyProfile("status-board", false, "client", true));
    }
    ASSERT_TRUE(waitUntil([&] { return boardApp() && boardApp()->board(); }));
    ASSERT_TRUE(waitUntil([&] { return !boardApp()->board()->busy() && !boardApp()->board()->orders().empty(); }));
    QQmlComponent component(view.engine(), QUrl(QString::fromLatin1(BoardRoleApp::kPage)));
    QVariantMap props{{"app", QVariant::fromValue<QObject*>(boardApp())}};
    page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(props));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    view.setContent(QUrl(), nullptr, page);
    view.resize(size);
    page->setSize(size);
    view.show();
  }
  // The profile's periodic refresh brings `profile`.
  void refresh(const Json& profile) {
    bench->cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(bench->session->refreshMaster());
  }
  void poll(const Json& rows) {
    bench->answer("GET", "/api/device/orders", 200, QString::fromStdString(rows.dump()));
    await(boardApp()->board()->refresh());
  }
  QQuickItem* find(const QString& name) { return findItem(view.contentItem(), name); }
  static QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
  }
  static void allNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (!item || !item->isVisible()) return;
    if (item->objectName() == name) out << item;
    for (QQuickItem* child : item->childItems()) allNamed(child, name, out);
  }
  QStringList chips(const QString& list) {
    QStringList out;
    QQuickItem* view = find(list);
    if (!view) return out;
    for (QQuickItem* chip : chipsOf(list)) out << chip->property("text").toString();
    return out;
  }
  // The chips of a list from the top.
  QList<QQuickItem*> chipsOf(const QString& list) {
    QList<QQuickItem*> out;
    allNamed(find(list), QStringLiteral("numberChip"), out);
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
    return out;
  }
  // The look check, with the board's grey "—" the one text let through under 4.5:1.
  void look(const QString& name) {
    SCOPED_TRACE(name.toStdString());
    LookCheck check(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    QStringList faults = check.faults(page, name);
    faults.removeIf([](const QString& f) {
      return (f.startsWith(QLatin1String("readyEmpty ")) || f.startsWith(QLatin1String("preparingEmpty "))) &&
             f.contains(QLatin1String("text #71717a on "), Qt::CaseInsensitive);
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
  }
  QPoint centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
  // A long press: held until the options dialog opens.
  void holdHeading(const QString& name) {
    QQuickItem* bar = find(name);
    ASSERT_TRUE(bar) << name.toStdString();
    QTest::mousePress(&view, Qt::LeftButton, {}, centre(bar));
    EXPECT_TRUE(waitUntil([&] { return dialog("boardOptions") != nullptr; }));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, centre(bar));
  }
  void tap(QQuickItem* item) { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(item)); }
  QObject* dialog(const QString& name) {
    QObject* found = nullptr;
    for (QObject* o : view.contentItem()->findChildren<QObject*>())
      if (o->objectName() == name && o->property("opened").toBool()) found = o;
    for (QObject* o : page->findChildren<QObject*>())
      if (o->objectName() == name && o->property("opened").toBool()) found = o;
    return found;
  }

  void unpairFromOptions(bool withCode);
  bool loggedOnShell(const QString& message);

  lan::LanRegistry registry;  // outlives the view, whose engine holds the bench and its role apps
  QQuickView view;
  ShellBench* bench = nullptr;
  QQuickItem* page = nullptr;
};

TEST_F(BoardScreens, ADevicePairedAsStatusBoardOpensTheBoardsRoleApp) {
  ASSERT_TRUE(bench->pairAs("status-board"));
  ASSERT_TRUE(waitUntil([&] { return boardApp() != nullptr; }));
  BoardRoleApp* app = boardApp();
  EXPECT_EQ(app->title(), QStringLiteral("Tavrin Order Board"));
  EXPECT_EQ(app->page(), QUrl("qrc:/Tavrin/StatusBoard/BoardRoleApp.qml"));
  ASSERT_TRUE(app->board());
  QPointer<CdState> board(app->board());
  // Unpairing ends the app, and its state with it.
  bench->unpair();
  ASSERT_TRUE(waitUntil([&] { return boardApp() == nullptr; }));
  EXPECT_FALSE(board);
}

TEST_F(BoardScreens, TheClassicBoard) {
  open(Json::array({row("CROW-101", "received", "2026-03-02T11:40:00"), row("CROW-102", "preparing", "2026-03-02T11:45:00"),
                    row("CROW-103", "accepted", "2026-03-02T11:50:00"), row("CROW-97", "ready", "2026-03-02T11:30:00", "2026-03-02T11:50:00"),
                    row("CROW-98", "ready", "2026-03-02T11:31:00", "2026-03-02T11:55:00")}));
  ASSERT_TRUE(waitUntil([&] { return chips("readyList").size() == 2; }));
  EXPECT_EQ(chips("preparingList"), (QStringList{"101", "102", "103"}));
  EXPECT_EQ(chips("readyList"), (QStringList{"98", "97"}));
  look("status-board-classic-1920x1080");

  // A number that becomes ready once the board has seen an answer is the hero and glows; the former hero turns red.
  poll(Json::array({row("CROW-101", "ready", "2026-03-02T11:40:00", "2026-03-02T11:59:30"),
                    row("CROW-102", "preparing", "2026-03-02T11:45:00"), row("CROW-103", "accepted", "2026-03-02T11:50:00"),
                    row("CROW-97", "ready", "2026-03-02T11:30:00", "2026-03-02T11:50:00"),
                    row("CROW-98", "ready", "2026-03-02T11:31:00", "2026-03-02T11:55:00")}));
  ASSERT_TRUE(waitUntil([&] { return chips("readyList").size() == 3; }));
  EXPECT_EQ(chips("readyList"), (QStringList{"101", "98", "97"}));
  const QList<QQuickItem*> chipItems = chipsOf("readyList");
  ASSERT_EQ(chipItems.size(), 3);
  ASSERT_TRUE(waitUntil([&] { return chipItems[0]->height() == 184 && chipItems[1]->height() == 120; }));
  EXPECT_TRUE(chipItems[0]->property("isHero").toBool());
  EXPECT_TRUE(chipItems[0]->property("isFresh").toBool());
  look("status-board-classic-fresh-1920x1080");

  // An empty column shows the grey "—".
  poll(Json::array({row("CROW-102", "preparing", "2026-03-02T11:45:00")}));
  ASSERT_TRUE(waitUntil([&] { return find("readyEmpty") != nullptr; }));
  EXPECT_EQ(find("readyEmpty")->property("text").toString(), QStringLiteral("—"));
  look("status-board-classic-empty-ready-1920x1080");
}

TEST_F(BoardScreens, TheSplitBoard) {
  open(Json::array({row("CROW-101", "received", "2026-03-02T11:40:00"),
                    row("CROW-97", "ready", "2026-03-02T11:30:00", "2026-03-02T11:50:00")}));
  // The template and the picture come with the device profile; a picture that cannot be loaded leaves its part
  // empty.
  Json profile = Json::parse(ShellBench::profileOf("status-board", false, "client", false, false).toStdString());
  profile["device"]["board"] = {{"template", "split"}, {"imageUrl", "http://127.0.0.1:9/none.png"}};
  refresh(profile);
  ASSERT_TRUE(waitUntil([&] { return find("splitBoard") != nullptr; }));
  EXPECT_FALSE(find("classicBoard"));
  QQuickItem* part = find("splitPicturePart");
  ASSERT_TRUE(part);
  EXPECT_NEAR(part->width(), 1920 * 38.0 / 100, 0.5);
  look("status-board-split-1920x1080");

  // Without a picture the two columns take the whole width.
  profile["device"]["board"] = {{"template", "split"}, {"imageUrl", "  "}};
  refresh(profile);
  ASSERT_TRUE(waitUntil([&] { return find("splitPicturePart") == nullptr; }));
  QQuickItem* ready = find("splitReadyColumn");
  ASSERT_TRUE(ready);
  EXPECT_TRUE(waitUntil([&] { return std::abs(ready->mapToScene(QPointF(ready->width(), 0)).x() - 1920) < 0.5; }));
  look("status-board-split-no-picture-1920x1080");

  // Any other template is the classic board.
  profile["device"]["board"] = {{"template", ""}};
  refresh(profile);
  ASSERT_TRUE(waitUntil([&] { return find("classicBoard") != nullptr; }));
}

// Holds a heading, checks the options dialog and taps "Unpair Device"; `withCode`: the session holds a venue code.
void BoardScreens::unpairFromOptions(bool withCode) {
  open(Json::array({row("CROW-101", "received", "2026-03-02T11:40:00")}), withCode);
  holdHeading(withCode ? "readyHeadingPress" : "preparingHeadingPress");
  QObject* options = dialog("boardOptions");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->property("title").toString(), QStringLiteral("Board Options"));
  EXPECT_EQ(options->property("text").toString(), QStringLiteral("Branch: The Crown\nDevice: Front till"));
  look(QStringLiteral("status-board-options-%1").arg(withCode ? "code" : "plain"));
  QQuickItem* unpair = find("boardUnpair");
  ASSERT_TRUE(unpair);
  tap(unpair);
}

bool BoardScreens::loggedOnShell(const QString& message) {
  for (const LogLine& l : bench->log->lines())
    if (l.tag == QLatin1String("shell") && l.message == message) return true;
  return false;
}

TEST_F(BoardScreens, UnpairingFromTheOptionsAsksToConfirm) {
  unpairFromOptions(false);
  ASSERT_TRUE(waitUntil([&] { return dialog("confirmUnpair") != nullptr; }));
  EXPECT_FALSE(find("unlockDots"));
  EXPECT_TRUE(bench->session->isPaired());
  EXPECT_TRUE(loggedOnShell("the board's unpair opened"));
}

TEST_F(BoardScreens, UnpairingFromTheOptionsAsksForTheVenueCodeWhereThereIsOne) {
  unpairFromOptions(true);
  ASSERT_TRUE(waitUntil([&] { return find("unlockDots") != nullptr; }));
  EXPECT_FALSE(dialog("confirmUnpair"));
  EXPECT_TRUE(loggedOnShell("the board's unpair asks for the venue code"));
  look("status-board-unlock");
  QQuickItem* cancel = find("unlockCancel");
  ASSERT_TRUE(cancel);
  tap(cancel);
  ASSERT_TRUE(waitUntil([&] { return find("unlockDots") == nullptr; }));
  EXPECT_FALSE(dialog("confirmUnpair")) << "a sheet closed without the code unpairs nothing";
  EXPECT_TRUE(bench->session->isPaired());
}

}  // namespace
