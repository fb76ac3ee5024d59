// The floor of the cold-start measurement (bench/cold_start.sh): a bare Qt Quick window with one Basic-style
// button, its QML compiled ahead of time as the application's is, shown at once. Prints one line when its first
// frame has been drawn.
#include <QGuiApplication>
#include <QQuickView>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setGeometry(QRect(10, 10, 1280, 720));
  view.setSource(QUrl(QStringLiteral("qrc:/TavrinFloor/Floor.qml")));
  if (view.status() != QQuickView::Ready) return 1;
  QObject::connect(
      &view, &QQuickWindow::frameSwapped, &app,
      [] {
        std::printf("floor: first frame drawn\n");
        std::fflush(stdout);
      },
      Qt::SingleShotConnection);
  view.show();
  return app.exec();
}
