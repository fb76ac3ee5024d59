#pragma once
// What the QML tests get in place of the application's services: a brand of their own that a test can change
// (QML: `TestBrand.apply(brandingText)`, `TestBrand.setBranchName(name)`), and ways to feed state objects.

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "ui_fakes.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <memory>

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

// The clock of the shared elements in QML tests (QML: `TestClock.set("2026-03-01T02:30:00")`).
class TestClock : public QObject {
  Q_OBJECT

 public:
  explicit TestClock(FakeClock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}
  // Local time, ISO 8601 without a zone.
  Q_INVOKABLE void set(const QString& localIso);
  // Moves the wall time and the monotonic reading on by `ms`.
  Q_INVOKABLE void advance(double ms) { clock_.advance(static_cast<std::int64_t>(ms)); }

 private:
  FakeClock& clock_;
};

// Settings and links for QML tests: `TestElements.setPref(key, text)`, `TestElements.newTableStore()`,
// `TestElements.newMenuRepo(staff)`.
class TestElements : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  Preferences* prefs = nullptr;
  Q_INVOKABLE void setPref(const QString& key, const QString& value);
  Q_INVOKABLE void removePref(const QString& key);
  Q_INVOKABLE QString pref(const QString& key) const;
  Q_INVOKABLE QStringList prefList(const QString& key) const;
  Q_INVOKABLE QObject* newTableStore() const { return new FakeTableStore; }
  // A table store this object owns, reached as a property (as a till's own store is), and whether it still stands.
  Q_PROPERTY(QObject* ownStore READ ownStore CONSTANT)
  QObject* ownStore() const { return ownStore_.get(); }
  Q_INVOKABLE bool ownStoreStands() const { return !ownStoreWatch_.isNull(); }
  ~TestElements() override {
    if (ownStoreWatch_.isNull()) (void)ownStore_.release();  // deleted by someone else: the fault a test names
  }
  Q_INVOKABLE QObject* newMenuRepo(const QVariantList& staff) const;
  // The hash a PIN of a member has with the elements' salt.
  Q_INVOKABLE QString pinHash(const QString& pin, const QString& staffId) const;
  // The unlock hash of a venue code in a branch with the default salt.
  Q_INVOKABLE QString unlockHash(const QString& code, const QString& subdomain) const;

 private:
  std::unique_ptr<FakeTableStore> ownStore_ = std::make_unique<FakeTableStore>();
  QPointer<FakeTableStore> ownStoreWatch_{ownStore_.get()};
};

// A picture that could not be loaded: a condition of the shop's data that the screens handle, not a fault of the
// screen. Once the controls' own image types are loaded, Qt names the element by its class ("QQuickImage").
bool isPictureNotLoaded(const QString& description);

// Attaches test services to the engine, owned by it: the brand, the shared elements, the kitchen feeder and the
// shell's test bench.
void attachTestServices(QQmlEngine& engine);

}  // namespace tavrin::test
