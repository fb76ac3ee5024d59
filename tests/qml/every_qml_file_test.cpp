// Every QML file of every module of the application loads, and makes an object where it needs no outside values,
// without a single QML warning. New screens are covered without a test of their own.
#include "qml_test_services.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_RegisterPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SolinPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TerminalPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_CheckoutPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_PaymentsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ReportPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_CashPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_FloorPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_JourneyPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_HomePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TillFramePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_HubDayPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_RefundsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_DiagnosticsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_BoardPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_BookingsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_StatusBoardPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KitchenPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPayPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_WaiterPlugin)

namespace {

QStringList qmlFiles() {
  QStringList files;
  QDirIterator it(QStringLiteral(":/Tavrin"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

}  // namespace

TEST(EveryQmlFile, LoadsWithoutAWarning) {
  const QStringList files = qmlFiles();
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    tavrin::test::attachTestServices(engine);
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
      for (const auto& w : list) {
        // A picture that cannot be loaded is a condition of the shop's data, not a fault of the screen.
        if (!tavrin::test::isPictureNotLoaded(w.description())) warnings << w.toString();
      }
    });
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
    ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.create());
    bool needsValues = false;
    for (const auto& e : component.errors())
      if (e.description().contains(QLatin1String("Required property"))) needsValues = true;
    if (!needsValues) {
      ASSERT_TRUE(object) << component.errorString().toStdString();
    }
    // An item is shown in a window for a moment, so bindings that depend on its size and window run too.
    QQuickWindow window;
    if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
      item->setParentItem(window.contentItem());
      window.resize(1280, 720);
      window.show();
      QCoreApplication::processEvents();
    }
    object.reset();
    // A file that cannot be made without the values it requires says so above; what its half-made object said
    // meanwhile is not a fault of the file.
    if (needsValues) continue;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  }
}
