#pragma once
// What the QML tests get in place of the application's services: a brand of their own that a test can change
// (QML: `TestBrand.apply(brandingText)`, `TestBrand.setBranchName(name)`), and ways to feed state objects.

#include "core/domain/brand.h"

#include <QObject>

class QQmlEngine;

namespace tavrin::test {

class TestBrand : public QObject {
  Q_OBJECT

 public:
  explicit TestBrand(QObject* parent = nullptr) : QObject(parent), state(this) {}
  Q_INVOKABLE void apply(const QString& brandingText) { state.setBrand(Brand::fromJsonString(brandingText)); }
  Q_INVOKABLE void setBranchName(const QString& name) { state.setBranchName(name); }
  BrandState state;
};

// Feeds a kitchen summary from JSON text (QML: `TestKitchen.setOrders(state, ordersJson)`,
// `TestKitchen.setMenu(state, menuJson)` with a map of "categories" and "items"). Records that do not read are
// left out.
class TestKitchen : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  Q_INVOKABLE bool setOrders(QObject* state, const QString& ordersJson);
  Q_INVOKABLE bool setMenu(QObject* state, const QString& menuJson);
};

// Attaches test services to the engine, owned by it: the brand, the kitchen feeder and the shell's test bench.
void attachTestServices(QQmlEngine& engine);

}  // namespace tavrin::test
