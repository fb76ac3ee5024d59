// Qt Quick Test entry: the application's QML modules are linked in statically and imported from qrc:/.
#include "qml_test_services.h"
#include "kitchen_bench.h"
#include "till_bench.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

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
Q_IMPORT_QML_PLUGIN(Tavrin_BookingsPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KitchenPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskCheckoutPlugin)

class Setup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    tavrin::test::attachTestServices(*engine);
    tavrin::test::attachTillBench(*engine);
    tavrin::test::attachKitchenBench(*engine);
    // A broken binding or a missing property is a failure, not a line in the output. A picture that cannot be
    // loaded is a condition of the shop's data that the screens handle, not a fault of the screen.
    QObject::connect(engine, &QQmlEngine::warnings, [](const QList<QQmlError>& warnings) {
      bool fault = false;
      for (const auto& w : warnings) {
        if (tavrin::test::isPictureNotLoaded(w.description())) continue;
        qCritical("QML warning: %s", qPrintable(w.toString()));
        fault = true;
      }
      if (fault) qFatal("QML warnings are not allowed in the screens");
    });
  }
};

QUICK_TEST_MAIN_WITH_SETUP(tavrin_qml, Setup)

#include "qml_test_main.moc"
