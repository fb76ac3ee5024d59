// The fonts start-up makes ahead for a first screen are the ones that screen's first frame draws its texts in: a
// text drawn in a font left off the list would make its font as the screen is made, on the way to the first frame.
#include "app/first_frame_fonts.h"
#include "qml_test_services.h"
#include "support/test_env.h"
#include "ui/app_look.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)

using namespace tavrin;

namespace {

QString describe(const QFont& font) {
  return QStringLiteral("%1 %2 px weight %3").arg(font.family()).arg(font.pixelSize()).arg(int(font.weight()));
}

// The fonts of every visible text under `root` that has something to draw.
QSet<QString> drawnFonts(QQuickItem* root) {
  QSet<QString> fonts;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item || !item->isVisible()) return;
    const QVariant font = item->property("font");
    if (font.canConvert<QFont>() && !item->property("text").toString().isEmpty())
      fonts.insert(describe(font.value<QFont>()));
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return fonts;
}

struct FirstScreen {
  const char* name;
  const char* file;
  QSize size;
  const char* laidOut;  // the object whose presence says the screen is laid out
  const std::vector<FirstFrameFont>& fonts;
};

TEST(FirstFrameFonts, AreTheFontsTheFirstScreenDraws) {
  installAppLook();
  for (const FirstScreen& screen : {FirstScreen{"welcome view, wide", "qrc:/Tavrin/Screens/WelcomeView.qml",
                                                {1280, 720}, "welcomeWide", first_frame_fonts::welcome()}}) {
    SCOPED_TRACE(screen.name);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    tavrin::test::attachTestServices(engine);
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(screen.file)));
    ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.create());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(item);
    QQuickWindow window;
    window.resize(screen.size);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(screen.size));
    window.show();
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return item->findChild<QObject*>(QString::fromLatin1(screen.laidOut)); }));
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
    window.update();
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return frames >= 1; }));

    QSet<QString> listed;
    for (const FirstFrameFont& f : screen.fonts) listed.insert(describe(f.font()));
    const QSet<QString> drawn = drawnFonts(item);
    ASSERT_FALSE(drawn.isEmpty());
    for (const QString& font : drawn) EXPECT_TRUE(listed.contains(font)) << "drawn but not made ahead: " << font.toStdString();
    for (const QString& font : listed) EXPECT_TRUE(drawn.contains(font)) << "made ahead but not drawn: " << font.toStdString();
  }
}

}  // namespace
