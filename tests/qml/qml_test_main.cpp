// Qt Quick Test entry: the application's QML modules are linked in statically and imported from qrc:/.
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_PrintingPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ScreensPlugin)

class Setup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(tavrin_qml, Setup)

#include "qml_test_main.moc"
