#include "qml_test_services.h"

#include "core/ui/kitchen_summary_state.h"
#include "core/ui/qml_services.h"
#include "support/shell/shell_bench.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace tavrin::test {

namespace {

std::optional<Json> parsed(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

template <typename Record>
QList<Record> readAll(const Json* list) {
  QList<Record> out;
  if (!list || !list->is_array()) return out;
  for (const Json& m : *list) {
    try {
      out.append(Record::fromJson(m));
    } catch (const std::exception&) {
    }
  }
  return out;
}

}  // namespace

bool TestKitchen::setOrders(QObject* state, const QString& ordersJson) {
  auto* kitchen = qobject_cast<KitchenSummaryState*>(state);
  const auto list = parsed(ordersJson);
  if (!kitchen || !list || !list->is_array()) return false;
  kitchen->setOrders(readAll<Order>(&*list));
  return true;
}

bool TestKitchen::setMenu(QObject* state, const QString& menuJson) {
  auto* kitchen = qobject_cast<KitchenSummaryState*>(state);
  const auto menu = parsed(menuJson);
  if (!kitchen || !menu || !menu->is_object()) return false;
  kitchen->setMenu(readAll<Category>(jr::field(*menu, "categories")), readAll<MenuItem>(jr::field(*menu, "items")));
  return true;
}

void attachTestServices(QQmlEngine& engine) {
  auto* brand = new TestBrand(&engine);
  qml_services::attachBrand(engine, brand->state);
  engine.rootContext()->setContextProperty(QStringLiteral("TestBrand"), brand);
  engine.rootContext()->setContextProperty(QStringLiteral("TestKitchen"), new TestKitchen(&engine));
  // The shell's objects over a device session that has loaded, unpaired, against a fake cloud on 127.0.0.1
  // (QML: `TestShell.pairAs(role)`, `TestShell.unpair()`, ...). The customer display's thank-you lasts 1 s.
  auto* bench = new ShellBench(1000, &engine);
  bench->attach(engine);
  bench->load();
}

}  // namespace tavrin::test
