#pragma once
// The kitchen display's QML test bench (QML: `TestKitchenApp`): a real kitchen role app over the shell bench's
// device session and fake cloud, paired with the station and sign-in rule the test asks for, with the graph's
// printing services and a menu cache of its own. QML tests show it with `KdsApp.qml` and drive it from there.
//
//   verify(TestKitchenApp.pair("grill", false))
//   const app = TestKitchenApp.start()
//   TestKitchenApp.showOrders([...cloud order maps...])

#include "roles/kds/kds_role_app.h"

#include <QObject>
#include <QVariant>

#include <memory>

class QQmlEngine;

namespace tavrin {
class MenuCacheStore;
}

namespace tavrin::test {

class ShellBench;

class KitchenBench : public QObject {
  Q_OBJECT

 public:
  explicit KitchenBench(ShellBench& shell, QObject* parent = nullptr);
  ~KitchenBench() override;

  // Pairs the device as a kitchen display of `station` ("" for every station) that asks for sign-in or not.
  Q_INVOKABLE bool pair(const QString& station, bool requireSignIn);
  // A new kitchen over the paired session (the one before is stopped first).
  Q_INVOKABLE QObject* start();
  Q_INVOKABLE void stop();
  // The feed shows these orders (cloud order maps), as a read of the cloud's board delivers them.
  Q_INVOKABLE bool showOrders(const QVariant& orders);
  // The menu's roster is these members ({_id, name, role}), with a menu of `items` (menu item maps).
  Q_INVOKABLE bool offerMenu(const QVariant& staff, const QVariant& items);
  // The bench's clock, as local ISO 8601 without a zone.
  Q_INVOKABLE QString now() const;
  // The bench's clock moves on; the screen looks again as its tick would.
  Q_INVOKABLE void advance(double ms);
  // The product totals and lane settings of this device.
  Q_INVOKABLE void setProductTotals(bool on);
  Q_INVOKABLE void setLanes(int lanes);
  Q_INVOKABLE void setProducts(bool on);

 private:
  ShellBench& shell_;
  std::unique_ptr<MenuCacheStore> menuCache_;
  std::unique_ptr<FeedRoleApp> app_;
};

// Finds the shell bench attached to the engine and gives its screens `TestKitchenApp`.
void attachKitchenBench(QQmlEngine& engine);

}  // namespace tavrin::test
