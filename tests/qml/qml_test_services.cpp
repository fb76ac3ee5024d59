#include "qml_test_services.h"

#include "checkout_bench.h"

#include "look_check.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "ui/app_look.h"
#include "ui/kitchen_summary_state.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"
#include "ui/staff_pin.h"
#include "net/http_client.h"
#include "support/shell/shell_bench.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace tavrin::test {

namespace {

// The view borrows the bytes of `utf8`, so that array has to stay a named local until the parse is
// done.
std::optional<Json> parsed(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// A null pointer or a value that is not an array gives an empty list. A record whose fromJson
// throws is dropped and the rest keep their order: three records with an unreadable second one
// give two.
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

// False means the object is no KitchenSummaryState or the text is no JSON array. Unreadable
// records do not count: an array holding nothing else still returns true and sets an empty list.
bool TestKitchen::setOrders(QObject* state, const QString& ordersJson) {
  auto* kitchen = qobject_cast<KitchenSummaryState*>(state);
  const auto list = parsed(ordersJson);
  if (!kitchen || !list || !list->is_array()) return false;
  kitchen->setOrders(readAll<Order>(&*list));
  return true;
}

// A "categories" or "items" entry that is null or no array is set as an empty list, so a menu with
// one of them still returns true.
bool TestKitchen::setMenu(QObject* state, const QString& menuJson) {
  auto* kitchen = qobject_cast<KitchenSummaryState*>(state);
  const auto menu = parsed(menuJson);
  if (!kitchen || !menu || !menu->is_object()) return false;
  kitchen->setMenu(readAll<Category>(jr::field(*menu, "categories")), readAll<MenuItem>(jr::field(*menu, "items")));
  return true;
}

// The text must begin with the prefix. A warning that mentions an image type further on is not
// matched, and the handler in the test main then ends the run.
bool isPictureNotLoaded(const QString& description) {
  return description.startsWith(QLatin1String("QML Image:")) || description.startsWith(QLatin1String("QML QQuickImage:"));
}

// Replaces the whole staff list. An entry may be a JS object still wrapped in a QJSValue or a map
// already converted, and both end up as the same QVariantMap.
void FakeMenuRepo::setStaff(const QVariantList& list) {
  members.clear();
  for (const QVariant& v : list) {
    const QVariantMap m = v.typeId() == qMetaTypeId<QJSValue>() ? v.value<QJSValue>().toVariant().toMap() : v.toMap();
    StaffMember s;
    s.id = m.value(QStringLiteral("_id")).toString();
    s.name = m.value(QStringLiteral("name")).toString();
    s.role = m.value(QStringLiteral("role")).toString();
    // An absent or null pinHash leaves the field at its default, while an empty string counts as
    // given and is assigned.
    if (m.contains(QStringLiteral("pinHash")) && !m.value(QStringLiteral("pinHash")).isNull())
      s.pinHash = m.value(QStringLiteral("pinHash")).toString();
    members << s;
  }
}

void TestClock::set(const QString& localIso) {
  clock_.set(QDateTime::fromString(localIso, Qt::ISODate));
}

void TestElements::setPref(const QString& key, const QString& value) { prefs->setString(key.toStdString(), value); }
void TestElements::removePref(const QString& key) { prefs->remove(key.toStdString()); }
// A missing key reads as an empty string, so a test cannot tell it from a key stored with empty
// text.
QString TestElements::pref(const QString& key) const { return prefs->getString(key.toStdString()).value_or(QString()); }
QStringList TestElements::prefList(const QString& key) const {
  return prefs->getStringList(key.toStdString()).value_or(QStringList{});
}

// The repo has no parent, so the QML engine takes ownership of it when this invokable returns it.
QObject* TestElements::newMenuRepo(const QVariantList& staff) const {
  auto* repo = new FakeMenuRepo;
  repo->setStaff(staff);
  return repo;
}

// Goes through StaffPin's own hash, so the result can serve as the `pinHash` of the member with
// this id in setStaff().
QString TestElements::pinHash(const QString& pin, const QString& staffId) const {
  return StaffPin::hashWith(pin, staffId, QString::fromLatin1(StaffPin::kDefaultSalt));
}

QString TestElements::unlockHash(const QString& code, const QString& subdomain) const {
  return KioskLock::hashOf(code, subdomain, QString::fromLatin1(KioskLock::kDefaultSalt));
}

namespace {

// The services behind the shared elements of one test engine.
class ElementsForTests : public QObject {
 public:
  // The fakes are children of this object, so they are deleted after the members and `elements`
  // never outlives the session it was given.
  ElementsForTests(QQmlEngine& engine, BrandState& brand)
      : QObject(&engine),
        prefs(QDir(dir.path()).filePath(QStringLiteral("preferences.json"))),
        log(prefs, clock, QString()),
        session(new FakeSessionView(this)),
        manager(new FakeManagerSignIn(this)),
        elements(ElementServices{prefs, log, clock, http, channels, brand}, ElementOptions{{}, nullptr, nullptr, session}) {
    elements.setManagerSignIn(manager);
  }

  // The order of these members matters. They are built from the top down: `prefs` needs the
  // folder's path, `log` needs `prefs` and `clock`, and `elements` needs them all. They end in
  // reverse, so the folder is removed last.
  QTemporaryDir dir;
  FakeClock clock;
  Preferences prefs;
  DevLog log;
  NetworkHttpClient http;
  NativeChannels channels;
  FakeSessionView* session;
  FakeManagerSignIn* manager;
  SharedElements elements;
};

}  // namespace

// Must run before attachTillBench(), which looks up the shell bench and the shared elements on
// this engine.
void attachTestServices(QQmlEngine& engine) {
  // The application's controls style, palette and font, as the application sets them before its first screen.
  installAppLook();
  auto* brand = new TestBrand(&engine);
  qml_services::attachBrand(engine, brand->state);
  auto* services = new ElementsForTests(engine, brand->state);
  qml_services::attachElements(engine, services->elements);
  auto* elements = new TestElements(&engine);
  // The same preferences the elements hold, so setPref() in a test changes what they read.
  elements->prefs = &services->prefs;
  engine.rootContext()->setContextProperty(QStringLiteral("TestSession"), services->session);
  engine.rootContext()->setContextProperty(QStringLiteral("TestManager"), services->manager);
  engine.rootContext()->setContextProperty(QStringLiteral("TestClock"), new TestClock(services->clock, &engine));
  engine.rootContext()->setContextProperty(QStringLiteral("TestElements"), elements);
  engine.rootContext()->setContextProperty(QStringLiteral("TestBrand"), brand);
  engine.rootContext()->setContextProperty(QStringLiteral("TestKitchen"), new TestKitchen(&engine));
  engine.rootContext()->setContextProperty(QStringLiteral("TestCheckout"), new CheckoutBench(&engine));
  // The shell's objects over a device session that has loaded, unpaired, against a fake cloud on 127.0.0.1
  // (QML: `TestShell.pairAs(role)`, `TestShell.unpair()`, ...). The customer display's thank-you lasts 1 s.
  // The look check (QML: `Look.faults(item, "name")`), which writes the pictures to the build folder.
  engine.rootContext()->setContextProperty(QStringLiteral("Look"),
                                           new LookCheck(QStringLiteral(TAVRIN_SCREENSHOT_DIR), &engine));
  auto* bench = new ShellBench(1000, &engine);
  bench->attach(engine);
  bench->load();
}

}  // namespace tavrin::test
