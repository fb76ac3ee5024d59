// Renders the welcome view (wide and narrow), the pairing view and the customer screen to PNG files in the build
// folder (screenshots/), so that a reviewer can look at them. They are test output, not golden files: the test
// only checks that each picture was drawn and written.
#include "core/domain/brand.h"
#include "ui/qml_services.h"
#include "shell/customer_display.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include <QDir>
#include <functional>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SessionPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Screenshots : public ::testing::Test {
 protected:
  Screenshots() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    qml_services::attachBrand(*view.engine(), brand);
    bench.attach(*view.engine());
    bench.load();
  }

  // Shows `qml` (a component of the application's modules) at the size given and writes the picture.
  QImage shoot(const QByteArray& qml, QSize size, const QString& name,
               const std::function<void(QQuickItem&)>& prepare = {}) {
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/screenshot.qml")));
    EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) return {};
    view.resize(size);
    item->setParentItem(view.contentItem());
    item->setSize(size);
    if (prepare) prepare(*item);
    // The grab polishes, synchronises and renders the scene as it stands.
    const QImage image = view.grabWindow();
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    const QString path = QDir(QStringLiteral(TAVRIN_SCREENSHOT_DIR)).filePath(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
  }

  BrandState brand;
  ShellBench bench{200};
  QQuickView view;
};

// The picture is not one flat colour: something was drawn.
bool drawn(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      if (image.pixel(x, y) != first) return true;
  return false;
}

TEST_F(Screenshots, WelcomeWideAndNarrowPairingAndCustomerScreen) {
  // The unpaired frame, as the role gate shows it to an unpaired device.
  const QByteArray frame = "import Tavrin.Screens\nUnpairedFrame {}\n";
  const QImage wide = shoot(frame, {1280, 800}, "welcome-1280.png");
  EXPECT_TRUE(drawn(wide));
  EXPECT_EQ(wide.width(), 1280);
  const QImage narrow = shoot(frame, {899, 800}, "welcome-899.png");
  EXPECT_TRUE(drawn(narrow));
  const QImage pairing = shoot(frame, {1280, 900}, "pairing.png", [](QQuickItem& root) {
    auto* setup = root.findChild<QObject*>(QStringLiteral("setupScreen"));
    ASSERT_NE(setup, nullptr);
    auto* state = setup->property("setupState").value<QObject*>();
    ASSERT_NE(state, nullptr);
    QMetaObject::invokeMethod(state, "showPairing", Q_ARG(bool, true));
    for (const char* d : {"4", "2", "7"}) QMetaObject::invokeMethod(state, "digit", Q_ARG(QString, QString(d)));
  });
  EXPECT_TRUE(drawn(pairing));

  // A paired kitchen display: the role gate shows its (placeholder) role frame.
  ASSERT_TRUE(bench.pairAs("kitchen"));
  const QImage kitchen = shoot("import Tavrin.Shell\nRoleGateView {}\n", {1280, 800}, "role-kitchen.png");
  EXPECT_TRUE(drawn(kitchen));
  EXPECT_EQ(bench.gate->key(), "kitchen_kitchen_false_client");

  bench.customerDisplay->showCart({{2, "Flat white", {"Oat milk", "Extra shot"}, 7.0}, {1, "Croissant", {}, 3.2}},
                                  "GBP", 10.2);
  const QImage sale = shoot("import Tavrin.Shell\nCustomerScreen {}\n", {1024, 768}, "customer-sale.png");
  EXPECT_TRUE(drawn(sale));
}

}  // namespace
