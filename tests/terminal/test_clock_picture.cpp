// The clock-in dialog as staff's phones see it: the dialog drawn in a window, its picture written to a PNG and read
// back by a QR reader (zbarimg) gives exactly the address the code holds, for a server's address and for the long
// address the till signs itself.

#include "roles/terminal/rules/clock_code.h"

#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TerminalPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_TillFramePlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The dialog over an empty window, given a state that shows `url` with a minute to go.
const char* kScene = R"(
import QtQuick
import Tavrin.Terminal
Item {
    id: scene
    width: 520
    height: 760
    property string address: ""
    QtObject {
        id: code
        property string url: scene.address
        property int ttl: 60
        property bool loading: false
        property string error: ""
        property bool expired: false
        property bool urgent: false
        property real ring: 1
        property string countdownText: "Expires in: 60s"
        property string subtitle: "The Crown · 1-Minute QR"
        function generate() {}
    }
    ClockQrDialog {
        objectName: "dialog"
        clock: code
    }
}
)";

QString readBack(const QString& url, const QString& pngPath) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  QQmlComponent component(&engine);
  component.setData(QByteArray(kScene), QUrl(QStringLiteral("qrc:/clock_picture_test.qml")));
  std::unique_ptr<QObject> made(component.createWithInitialProperties({{QStringLiteral("address"), url}}));
  auto* scene = qobject_cast<QQuickItem*>(made.get());
  if (!scene) {
    ADD_FAILURE() << component.errorString().toStdString();
    return {};
  }
  QQuickWindow window;
  window.resize(520, 760);
  scene->setParentItem(window.contentItem());
  window.show();
  QObject* dialog = scene->findChild<QObject*>(QStringLiteral("dialog"));
  if (!dialog) return {};
  QMetaObject::invokeMethod(dialog, "open");
  if (!waitUntil([&] { return dialog->property("opened").toBool(); })) return {};
  const QImage picture = window.grabWindow();
  if (!picture.save(pngPath)) return {};
  QProcess reader;
  reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), pngPath});
  if (!reader.waitForFinished(20000)) return {};
  return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

TEST(ClockQrPicture, AReaderGetsExactlyTheAddressBackFromTheDrawnDialog) {
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  QTemporaryDir dir;
  const QString server = QStringLiteral("https://attendance.example/c/8f3a?x=1&y=two");
  EXPECT_EQ(readBack(server, QDir(dir.path()).filePath("server.png")), server);
  const QString token = QString(120, QLatin1Char('k')) + QStringLiteral(" &=/?");
  const QString fallback = clock_code::fallbackUrl(QStringLiteral("app.brisqa.com"), token, 1700000000000);
  EXPECT_GT(fallback.size(), 180);
  EXPECT_EQ(readBack(fallback, QDir(dir.path()).filePath("fallback.png")), fallback);
}

}  // namespace
