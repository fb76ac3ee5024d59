// The register's screens drawn offscreen over the register's bench: the Sales tab wide from 840 px and narrow
// below, the option picker as a dialog from 600 px and a bottom sheet below, the allergy sheet, "Which table?",
// "Saved tickets", the left-over question, the custom item, the ticket sheet and a table's round. Each is checked
// for the touch look (48 px targets, 16 px action text, 4.5:1 contrast) and its picture written to
// build/screenshots/ (test output, not committed).
#include "look_check.h"
#include "register_env.h"

#include "register/register_host.h"
#include "services/picture_files.h"
#include "ui/qml_services.h"

#include <QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_RegisterPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

class RegisterScreens : public RegisterTest {
 protected:
  RegisterScreens() : look(QStringLiteral(TAVRIN_SCREENSHOT_DIR)) {}

  ~RegisterScreens() override {
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    screenState = nullptr;
    screen.reset();
    view.reset();
  }

  // The Sales tab (or a table's round) in a window `w` × `h`, its register made through the host over it.
  RegisterState& show(int w, int h, RegisterInputs inputs = {}) {
    if (!view) {
      view = std::make_unique<QQuickView>();
      view->engine()->addImportPath(QStringLiteral("qrc:/"));
      qml_services::attachBrand(*view->engine(), brand);
      qml_services::attachElements(*view->engine(), *elements);
      QObject::connect(view->engine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const QQmlError& w : list) warnings.append(w.toString());
      });
    }
    view->resize(w, h);
    view->contentItem()->setSize(QSizeF(w, h));
    view->show();
    screenState = nullptr;
    screen.reset();
    QQmlComponent component(view->engine());
    component.setData("import Tavrin.Register\nRegisterScreen {}\n", QUrl(QStringLiteral("qrc:/register-screen.qml")));
    EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
    screen.reset(qobject_cast<QQuickItem*>(component.beginCreate(view->engine()->rootContext())));
    host = std::make_unique<RegisterHost>(services(&checkout));
    RegisterState* state = host->openFor(screen.get(), std::move(inputs));
    screenState = state;
    screen->setProperty("register", QVariant::fromValue<QObject*>(state));
    component.completeCreate();
    screen->setParentItem(view->contentItem());
    screen->setSize(QSizeF(w, h));
    QObject::connect(state, &RegisterState::toast, [this](const QString& text, bool error, int) {
      toasts.append(error ? QStringLiteral("!") + text : text);
    });
    return *state;
  }

  void resize(int w, int h) {
    view->resize(w, h);
    view->contentItem()->setSize(QSizeF(w, h));
    screen->setSize(QSizeF(w, h));
    waitUntil([&] { return view->width() == w; });
  }

  // A shown item by name, or a popup whose item is shown (popups stand in the window's overlay).
  static QObject* find(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    if (QObject* owner = item->parent(); owner && owner->objectName() == name && owner->inherits("QQuickPopup"))
      return owner;
    for (QQuickItem* child : item->childItems())
      if (QObject* found = find(child, name)) return found;
    return nullptr;
  }
  QObject* named(const QString& name) const { return find(view->contentItem(), name); }

  QObject* popup(const QString& name) {
    QObject* found = nullptr;
    waitUntil([&] {
      found = named(name);
      return found && found->property("opened").toBool();
    });
    return found && found->property("opened").toBool() ? found : nullptr;
  }

  void answer(QObject* sheet, const QVariant& value) {
    QMetaObject::invokeMethod(sheet, "answer", Q_ARG(QVariant, value));
  }

  // No fault of the touch look in what the window shows now; the picture goes to the screenshots.
  void expectLook(const QString& name) {
    const QStringList faults = look.faults(view->contentItem(), name);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n    " << faults.join(QStringLiteral("\n    ")).toStdString();
  }

  bool shows(const char* name) const {
    auto* item = qobject_cast<QQuickItem*>(named(QString::fromLatin1(name)));
    return item && item->isVisible();
  }

  // A finger's tap at the middle of a shown item, once it shows.
  bool click(const QString& name) {
    QQuickItem* item = nullptr;
    waitUntil([&] {
      item = qobject_cast<QQuickItem*>(named(name));
      return item != nullptr;
    });
    if (!item) return false;
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, middle.toPoint());
    return true;
  }
  // The keys of the keypad that is up, then DONE, and the keypad gone.
  bool typeOnPad(const QStringList& keys) {
    for (const QString& k : keys)
      if (!click(QStringLiteral("padKey_") + k)) return false;
    return click(QStringLiteral("padDone")) && waitUntil([&] { return !named(QStringLiteral("padDone")); });
  }

  // QML warnings of the screens: none is allowed.
  QStringList warnings;
  LookCheck look;
  std::unique_ptr<QQuickView> view;
  std::unique_ptr<RegisterHost> host;
  std::unique_ptr<QQuickItem> screen;
};

// Pictures fetched ahead for offline use, each fetch held until the test lets them all go.
class HeldPictures : public QObject, public PicturePrefetch {
  Q_OBJECT
 public:
  QCoro::Task<bool> fetch(QString) override {
    if (!released_) co_await qCoro(this, &HeldPictures::released);
    co_return true;
  }
  void release() {
    released_ = true;
    Q_EMIT released();
  }
 Q_SIGNALS:
  void released();

 private:
  bool released_ = false;
};

}  // namespace

// While the menu fetches its pictures only the progress shows, and the layout made before is shown again after, not
// made again: making it again as the fetch starts and ends, while it may still be being made, is what the QML engine
// must never be asked to do.
TEST_F(RegisterScreens, ThePicturesFetchedForOfflineUseHideTheLayoutWhichComesBackAsItWas) {
  HeldPictures held;
  pictures = &held;
  startTill();
  show(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.wide"); }));
  const QPointer<QObject> layout = named(QStringLiteral("register.wide"));
  // The hub's next menu has a picture to fetch.
  Json message = Json::object();
  message["type"] = "menu";
  message["menuVersion"] = "s1700000100-1000000000-b";
  message["menu"] = registerMenu();
  message["menu"]["items"][0]["image"] = "http://127.0.0.1:9/cola.png";
  await(menu->applyFromHub(message));
  ASSERT_TRUE(waitUntil([&] { return shows("register.preparing"); }));
  EXPECT_FALSE(shows("register.wide"));
  held.release();
  ASSERT_TRUE(waitUntil([&] { return shows("register.wide"); }));
  EXPECT_FALSE(layout.isNull()) << "the layout was made again";
  EXPECT_EQ(named(QStringLiteral("register.wide")), layout.data());
  EXPECT_FALSE(shows("register.preparing"));
}

TEST_F(RegisterScreens, TheSalesTabIsWideFrom840AndNarrowBelow) {
  startTill();
  RegisterState& r = show(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.wide"); }));
  {  // the empty ticket's hint stands whole within the ticket panel, below its keys
    auto* hint = qobject_cast<QQuickItem*>(named(QStringLiteral("ticketPanel.empty")));
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(waitUntil([&] { return hint->isVisible() && hint->height() > 0; }));
    const QRectF at = hint->mapRectToScene(QRectF(0, 0, hint->width(), hint->height()));
    auto* lines = hint->parentItem();
    const QRectF area = lines->mapRectToScene(QRectF(0, 0, lines->width(), lines->height()));
    EXPECT_TRUE(area.contains(at)) << "the hint is clipped";
    EXPECT_GT(at.top(), 60) << "the hint hides under the keys";
  }
  r.setServeMode(true);
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("cola"));
  r.stepLine(1, +1);
  r.core().counterAllergens = {QStringLiteral("Milk")};
  r.notifyChanged();
  tables->holdTicket({}, false, QString(), {line(item(QStringLiteral("cake")))});
  ASSERT_TRUE(waitUntil([&] { return shows("register.wide"); }));
  expectLook(QStringLiteral("register-wide-1280x800"));
  r.openPage(QStringLiteral("burgers"));
  expectLook(QStringLiteral("register-wide-page-1280x800"));

  resize(840, 800);
  EXPECT_TRUE(waitUntil([&] { return shows("register.wide"); })) << "840 px is wide";
  resize(839, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.narrow"); })) << "839 px is narrow";
  r.closePage();
  expectLook(QStringLiteral("register-narrow-839x800"));
  resize(400, 800);
  expectLook(QStringLiteral("register-narrow-400x800"));
}

// A new shop's starter menu before the owner prices it: the grid says every item waits for its price, and its key
// leads to pricing instead of loading the menu again; wide and narrow, in the touch look.
TEST_F(RegisterScreens, AMenuWaitingForItsPricesSaysSoWhereTheProductsWouldBe) {
  Json menu = registerMenu();
  for (Json& item : menu["items"]) {
    item["isActive"] = false;
    item["needsPrice"] = true;
    item["price"] = 0;
  }
  startTill(tillProfile(), menu);
  show(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.awaitingPrices"); }));
  EXPECT_EQ(named(QStringLiteral("register.awaitingPrices"))->property("text").toString(),
            "Every item on the menu is waiting for its price.");
  EXPECT_EQ(named(QStringLiteral("register.loadMenu"))->property("text").toString(), "Set prices");
  expectLook(QStringLiteral("register-awaiting-prices-1280x800"));
  resize(400, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.narrow"); }));
  expectLook(QStringLiteral("register-awaiting-prices-400x800"));
}

// What did not print stands over the screen, wide and narrow, with "Print again" and "Dismiss"; it moves nothing
// staff are about to tap.
TEST_F(RegisterScreens, WhatDidNotPrintIsToldOverTheScreen) {
  startTill();
  RegisterState& r = show(1280, 800);
  rollPrints = false;
  tap(QStringLiteral("chips"));
  const QStringList keys{QStringLiteral("register.products"), QStringLiteral("register.categories"),
                         QStringLiteral("ticketPanel")};
  auto places = [&] {
    QList<QPointF> out;
    for (const QString& key : keys) {
      auto* item = qobject_cast<QQuickItem*>(named(key));
      out << (item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1));
    }
    return out;
  };
  const QList<QPointF> before = places();
  r.printInvoice();
  ASSERT_TRUE(waitUntil([&] { return shows("register.printTrouble"); }));
  EXPECT_EQ(places(), before) << "the banner moved the screen under it";
  QObject* text = named(QStringLiteral("register.printTroubleText"));
  ASSERT_NE(text, nullptr) << "the banner tells what did not print beside its keys";
  EXPECT_EQ(text->property("text").toString().toStdString(), "The bill did not print — no printer on this device");
  expectLook(QStringLiteral("register-print-trouble-1280x800"));
  // Narrow, where the title's room holds one key: it opens the same in a dialog.
  resize(400, 800);
  ASSERT_TRUE(waitUntil([&] { return shows("register.printTroubleKey"); }));
  expectLook(QStringLiteral("register-print-trouble-400x800"));
  QMetaObject::invokeMethod(named(QStringLiteral("register.printTroubleKey")), "clicked");
  QObject* dialog = popup(QStringLiteral("register.printTroubleDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->property("text").toString().toStdString(), "The bill did not print — no printer on this device");
  expectLook(QStringLiteral("register-print-trouble-dialog-400x800"));
  rollPrints = true;
  answer(dialog, true);  // "Print again"
  EXPECT_TRUE(waitUntil([&] { return !shows("register.printTrouble"); }));
}

TEST_F(RegisterScreens, ThePickerIsADialogFrom600AndASheetBelow) {
  startTill();
  RegisterState& r = show(600, 800);
  r.tapProduct(QStringLiteral("burger"));
  QObject* dialog = popup(QStringLiteral("optionPicker"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->property("asSheet").toBool()) << "600 px: a dialog";
  expectLook(QStringLiteral("picker-dialog-600x800"));
  answer(dialog, false);
  ASSERT_TRUE(waitUntil([&] { return !named(QStringLiteral("optionPicker")); }));

  RegisterState& narrow = show(599, 800);
  narrow.tapProduct(QStringLiteral("burger"));
  QObject* sheet = popup(QStringLiteral("optionPicker"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->property("asSheet").toBool()) << "599 px: a bottom sheet";
  expectLook(QStringLiteral("picker-sheet-599x800"));
  answer(sheet, false);
}

TEST_F(RegisterScreens, SheetsAndDialogs) {
  startTill();
  RegisterState& r = show(1280, 800);

  r.pickCounterAllergens();
  QObject* allergies = popup(QStringLiteral("register.allergySheet"));
  ASSERT_NE(allergies, nullptr);
  expectLook(QStringLiteral("allergy-sheet-1280x800"));
  answer(allergies, true);
  ASSERT_TRUE(waitUntil([&] { return !named(QStringLiteral("register.allergySheet")); }));

  openTab(QStringLiteral("4"));
  r.setServeMode(true);
  r.pickEatInTable();
  QObject* tablesSheet = popup(QStringLiteral("register.whichTable"));
  ASSERT_NE(tablesSheet, nullptr);
  expectLook(QStringLiteral("which-table-1280x800"));
  answer(tablesSheet, QVariant());

  tables->holdTicket({QStringLiteral("Milk"), QStringLiteral("Peanuts")}, true, QStringLiteral("Table 7"),
                     {line(item(QStringLiteral("cake")), 2)});
  tables->holdTicket({}, false, QString(), {line(item(QStringLiteral("chips")))});
  r.openSaved();
  QObject* saved = popup(QStringLiteral("register.savedTickets"));
  ASSERT_NE(saved, nullptr);
  expectLook(QStringLiteral("saved-tickets-1280x800"));
  answer(saved, QVariant());

  r.addCustomItem();
  QObject* custom = popup(QStringLiteral("register.customItem"));
  ASSERT_NE(custom, nullptr);
  expectLook(QStringLiteral("custom-item-1280x800"));
  answer(custom, QVariant());
}

TEST_F(RegisterScreens, TheLeftOverQuestionAndATablesRound) {
  startTill();
  const TableTab tab = openTab(QStringLiteral("9"));
  tables->saveDraft(tab.id, {line(item(QStringLiteral("chips")), 2), line(item(QStringLiteral("cola")))});
  restartTill();
  ASSERT_TRUE(waitUntil([&] { return tables->hasRecovered(tab.id); }));
  RegisterState& r = show(1024, 768, RegisterInputs{.tab = tab});
  QObject* question = popup(QStringLiteral("register.unfinishedRound"));
  ASSERT_NE(question, nullptr);
  expectLook(QStringLiteral("unfinished-round-1024x768"));
  answer(question, true);
  ASSERT_TRUE(waitUntil([&] { return r.core().lines.size() == 2; }));
  r.nextPerson();
  tap(QStringLiteral("water"));
  ASSERT_TRUE(waitUntil([&] { return shows("register.personBar"); }));
  expectLook(QStringLiteral("table-round-wide-1024x768"));
  resize(700, 900);
  ASSERT_TRUE(waitUntil([&] { return shows("register.tableChip"); }));
  expectLook(QStringLiteral("table-round-narrow-700x900"));
}

TEST_F(RegisterScreens, TheNarrowTicketSheet) {
  startTill();
  RegisterState& r = show(500, 900);
  r.setServeMode(true);
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("cola"));
  QObject* key = named(QStringLiteral("register.ticketKey"));
  ASSERT_NE(key, nullptr);
  QMetaObject::invokeMethod(key, "clicked");
  QObject* sheet = popup(QStringLiteral("register.ticketSheet"));
  ASSERT_NE(sheet, nullptr);
  expectLook(QStringLiteral("ticket-sheet-500x900"));
  // Growing wide closes the sheet.
  resize(900, 900);
  EXPECT_TRUE(waitUntil([&] { return shows("register.wide"); }));
  EXPECT_TRUE(waitUntil([&] { return !named(QStringLiteral("register.ticketSheet")); }));
}

TEST_F(RegisterScreens, AScreenFindsTheTillsRegisterHostInItsTree) {
  startTill();
  view = std::make_unique<QQuickView>();
  view->engine()->addImportPath(QStringLiteral("qrc:/"));
  qml_services::attachBrand(*view->engine(), brand);
  qml_services::attachElements(*view->engine(), *elements);
  host = std::make_unique<RegisterHost>(services(&checkout));
  view->engine()->rootContext()->setContextProperty(QStringLiteral("registerHost"), host.get());
  view->resize(1024, 768);
  view->contentItem()->setSize(QSizeF(1024, 768));
  view->show();
  // As the till's Sales tab loads it: by its address, with nothing handed in.
  QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/Tavrin/Register/RegisterScreen.qml")));
  ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
  screen.reset(qobject_cast<QQuickItem*>(component.create(view->engine()->rootContext())));
  ASSERT_TRUE(screen);
  screen->setParentItem(view->contentItem());
  screen->setSize(QSizeF(1024, 768));
  auto* state = qobject_cast<RegisterState*>(screen->property("register").value<QObject*>());
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->tableMode());
  EXPECT_TRUE(waitUntil([&] { return shows("register.wide"); }));
}

// A table's round opened from its bill after the records gave the tab their id: the bill still holds the id the tab
// was opened with, and the order-only register (as the waiter's round page loads it, host handed in) opens on that
// tab all the same, under its id of now. A tab nobody has open gives no register.
TEST_F(RegisterScreens, ARoundOpensOnItsTabUnderTheIdItWasOpenedWithOnceTheRecordsGaveItTheirs) {
  const QString serverId = QStringLiteral("0000000000000000000000a4");
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json(Json{{"_id", serverId.toStdString()}}, 201));
  startTill();
  const TableTab opened = openTab(QStringLiteral("4"));
  ASSERT_NE(opened.id, serverId);
  ASSERT_TRUE(waitUntil([&] {
    const QList<TableTab> open = tables->tabs();
    return std::any_of(open.begin(), open.end(), [&](const TableTab& t) { return t.id == serverId; });
  }));
  view = std::make_unique<QQuickView>();
  view->engine()->addImportPath(QStringLiteral("qrc:/"));
  qml_services::attachBrand(*view->engine(), brand);
  qml_services::attachElements(*view->engine(), *elements);
  host = std::make_unique<RegisterHost>(services(&checkout));
  view->resize(390, 844);
  view->contentItem()->setSize(QSizeF(390, 844));
  view->show();
  QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/Tavrin/Register/RegisterScreen.qml")));
  ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
  const struct {
    QString tabId;
    bool opens;
  } cases[] = {{opened.id, true}, {serverId, true}, {QStringLiteral("tab-nobody"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabId.toStdString());
    screenState = nullptr;
    screen.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"tabId", c.tabId}, {"orderOnly", true}, {"host", QVariant::fromValue<QObject*>(host.get())}},
        view->engine()->rootContext())));
    ASSERT_TRUE(screen);
    screen->setParentItem(view->contentItem());
    screen->setSize(QSizeF(390, 844));
    auto* state = qobject_cast<RegisterState*>(screen->property("register").value<QObject*>());
    if (!c.opens) {
      EXPECT_EQ(state, nullptr);
      continue;
    }
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->tableMode());
    EXPECT_TRUE(state->orderOnly());
    ASSERT_TRUE(state->core().in.tab.has_value());
    EXPECT_EQ(state->core().in.tab->id, serverId);
    EXPECT_EQ(state->core().in.tab->tableNumber, "4");
  }
  screen.reset();
}

// A custom item typed on the keyboard's keys reaches the ticket as typed: the name starts with a capital and goes on
// in small letters, and the price is the one typed over what the field held.
TEST_F(RegisterScreens, ACustomItemTypedOnTheKeysReachesTheTicketAsTyped) {
  startTill();
  RegisterState& r = show(1280, 800);
  r.addCustomItem();
  ASSERT_NE(popup(QStringLiteral("register.customItem")), nullptr);
  ASSERT_TRUE(click(QStringLiteral("customItem.name")));
  ASSERT_TRUE(typeOnPad({"L", "a", "t", "t", "e"}));
  ASSERT_TRUE(click(QStringLiteral("customItem.price")));
  ASSERT_TRUE(typeOnPad({"3"}));
  ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("customItem.price"))->property("text") == "3"; }));
  ASSERT_TRUE(click(QStringLiteral("customItem.price")));
  ASSERT_TRUE(typeOnPad({"2", ".", "5", "0"}));
  ASSERT_TRUE(click(QStringLiteral("customItem.bar")));
  ASSERT_TRUE(click(QStringLiteral("customItem.add")));
  ASSERT_TRUE(waitUntil([&] { return r.core().lines.size() == 1; }));
  EXPECT_EQ(r.core().lines[0].item.name.toStdString(), "Latte");
  EXPECT_DOUBLE_EQ(r.core().lines[0].item.price, 2.5);
}

#include "test_register_screens.moc"
