#pragma once
// A till on the QML tests' bench (its shell bench's paired session and fake cloud), shown in a window of its own,
// for the benchmarks of the till's screens: a screen of a module made over it by its address, the time until the
// window's next frame, and a probe of how long the UI thread went without turning.

#include "qml_test_services.h"
#include "ui_probe.h"
#include "roles/terminal/terminal_role_app.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"
#include "till_bench.h"
#include "ui/qml_services.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tavrin::test {

struct TillOnScreen {
  QQuickView view;
  ShellBench* shell = nullptr;
  std::unique_ptr<TillBench> till;
  TerminalRoleApp* app = nullptr;

  TillOnScreen() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    shell = qobject_cast<ShellBench*>(
        view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    shell->pairAs(QStringLiteral("pos"));
    shell->answer("GET", "/api/device/table-defs", 200, "[]");
    till = std::make_unique<TillBench>(*shell, qml_services::elementsOf(*view.engine()));
    app = qobject_cast<TerminalRoleApp*>(till->start());
    view.resize(1280, 800);
    view.show();
  }
  ~TillOnScreen() { till.reset(); }

  // The screen at `address` made with `props`, filling the window.
  std::unique_ptr<QObject> screen(const QString& address, const QVariantMap& props) {
    QQmlComponent component(view.engine(), QUrl(address));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(props));
    if (auto* item = qobject_cast<QQuickItem*>(made.get())) {
      item->setParentItem(view.contentItem());
      item->setSize(view.size());
    }
    return made;
  }

  // Waits for the next frame the window draws; the time since `since`, in ms.
  double untilDrawn(const QElapsedTimer& since) {
    bool drawn = false;
    const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    view.update();
    waitUntil([&] { return drawn; }, 10000);
    QObject::disconnect(c);
    return double(since.nsecsElapsed()) / 1e6;
  }
};

}  // namespace tavrin::test
