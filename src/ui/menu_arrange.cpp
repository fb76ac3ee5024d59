/*
 * Collects tile moves per section as pending orders, posts them to the server one section at a
 * time, and lets a bar in QML drive that. `move` stores a whole new id list for its section,
 * `orderOf` lays it over the ids on offer, and `save` sends the lists and then calls `stop`, which
 * clears them. `ArrangeSaver` wraps `save` with a busy flag and an error text, and after a success
 * has the menu fetched again. State changes in `MenuArrange` go through `notify`, so that bindings
 * re-evaluate.
 */
#include "ui/menu_arrange.h"

#include "core/domain/json.h"
#include "core/platform/dev_log.h"
#include "ui/order_rules.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/screen_text.h"
#include "net/http_client.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

namespace tavrin {

namespace {
const QString kMenu = QStringLiteral("menu");
}

MenuArrange::MenuArrange(DevLog& log, HttpClient& http, SessionView& session, QObject* parent)
    : QObject(parent), log_(log), http_(http), session_(session) {}

MenuArrange* MenuArrange::create(QQmlEngine* engine, QJSEngine*) {
  return qml_services::forQml(qml_services::elementsOf(*engine).menuArrange(), engine);
}

void MenuArrange::start() {
  active_ = true;
  log_.add(kMenu, QStringLiteral("the menu was unlocked to move tiles"),
           QStringLiteral("products do not sell until it is locked again"));
  notify();
}

void MenuArrange::stop() {
  if (active_) log_.add(kMenu, QStringLiteral("the menu was locked again"));
  active_ = false;
  pending_.clear();
  notify();
}

// The pointer leads into `pending_` and is good until that vector next changes.
const QStringList* MenuArrange::pendingOf(const QString& section) const {
  for (const auto& [key, ids] : pending_)
    if (key == section) return &ids;
  return nullptr;
}

QStringList MenuArrange::orderOf(const QString& section, const QStringList& ids) const {
  const QStringList* p = pendingOf(section);
  return order_rules::orderOf(p ? std::optional<QStringList>(*p) : std::nullopt, ids);
}

// The positions count in the order now shown, pending moves included. With ids a, b, c, moving 0
// to 2 gives b, c, a; moving 0 to 2 again starts from that and gives c, a, b.
void MenuArrange::move(const QString& section, const QStringList& ids, int from, int to) {
  const auto result = order_rules::moved(orderOf(section, ids), from, to);
  if (!result) return;
  for (auto& [key, list] : pending_) {
    if (key == section) {
      list = *result;
      notify();
      return;
    }
  }
  pending_.emplace_back(section, *result);
  notify();
}

// The parameters are taken by value because the coroutine can suspend in `send` and its frame must
// own them. An empty result means accepted; otherwise the text is the reply's `message` when that
// is a non-empty string, else a general one with the status.
QCoro::Task<std::optional<QString>> MenuArrange::post(QString path, QStringList order, QString token) {
  Json body = Json::object();
  Json list = Json::array();
  for (const QString& id : order) list.push_back(id.toStdString());
  body["order"] = std::move(list);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(session_.writeBase() + QStringLiteral("/api/device/menu/") + path);
  request.headers = {{"content-type", "application/json"}, {"x-device-token", token.toUtf8()}};
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = kTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (response.status == 200) co_return std::nullopt;
  const QByteArray& raw = response.body;
  if (auto parsed = jr::parse(std::string_view(raw.constData(), size_t(raw.size())));
      parsed && parsed->is_object()) {
    const auto it = parsed->find("message");
    if (it != parsed->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      co_return QString::fromStdString(it->get<std::string>());
  }
  co_return QStringLiteral("The new order was refused (%1).").arg(response.status);
}

QCoro::Task<std::optional<QString>> MenuArrange::save(std::optional<QString> deviceToken) {
  if (!deviceToken || deviceToken->isEmpty()) co_return QStringLiteral("This screen is not paired.");
  // What is sent is what was pending when the save began.
  const auto sections = pending_;
  int categories = 0;
  int products = 0;
  try {
    for (const auto& [key, ids] : sections) {
      if (key != QLatin1String(kCategories) || ids.isEmpty()) continue;
      categories = int(ids.size());
      auto refused = co_await scope_(post(QStringLiteral("categories/reorder"), ids, *deviceToken));
      // Returning here skips `stop`, so the menu stays unlocked with its orders pending and a
      // later save sends all sections again.
      if (refused) co_return refused;
    }
    for (const auto& [key, ids] : sections) {
      if (key == QLatin1String(kCategories)) continue;
      products += int(ids.size());
      if (ids.isEmpty()) continue;
      auto refused = co_await scope_(post(QStringLiteral("items/reorder"), ids, *deviceToken));
      if (refused) co_return refused;
    }
  } catch (const std::exception& e) {
    co_return screenTextOf(e);
  }
  log_.add(kMenu, QStringLiteral("the menu was put in a new order here"),
           QStringLiteral("%1 section(s), %2 product(s)").arg(categories).arg(products));
  stop();
  co_return std::nullopt;
}

void MenuArrange::notify() {
  ++revision_;
  Q_EMIT changed();
}

ArrangeSaver::ArrangeSaver(QObject* parent) : QObject(parent) {}

void ArrangeSaver::setHost(QObject* host) {
  if (host_ == host) return;
  host_ = host;
  Q_EMIT changed();
}

void ArrangeSaver::save() {
  if (busy_) return;
  // QCoro tasks start at once, so given an engine `busy_` is set before the first wait and a
  // second press is turned away.
  run();
}

void ArrangeSaver::forget() {
  if (!error_) return;
  error_.reset();
  Q_EMIT changed();
}

void ArrangeSaver::cancel() {
  if (busy_) return;
  error_.reset();
  Q_EMIT changed();
  if (auto* engine = qmlEngine(this)) qml_services::elementsOf(*engine).menuArrange()->stop();
}

QCoro::Task<> ArrangeSaver::run() {
  auto* engine = qmlEngine(this);
  if (!engine) co_return;
  SharedElements& elements = qml_services::elementsOf(*engine);
  busy_ = true;
  error_.reset();
  Q_EMIT changed();
  MenuRepoLink* repo = screen_tree::menuRepo(qobject_cast<QQuickItem*>(host_.data()));
  // The repository may be destroyed while the save is awaited, so it is checked again through this
  // pointer before it is used.
  QPointer<MenuRepoLink> repoAlive(repo);
  const QString token = elements.session().deviceToken();
  std::optional<QString> asked;
  if (!token.isEmpty()) asked = token;
  const auto result = co_await scope_(elements.menuArrange()->save(asked));
  // Cleared before the refresh: the orders are already accepted, so the bar is free while the menu
  // is fetched, and a failed fetch is logged without becoming an error on the bar.
  busy_ = false;
  error_ = result;
  Q_EMIT changed();
  if (!result && repoAlive) {
    try {
      co_await scope_(repoAlive->forceRefresh());
    } catch (const std::exception& e) {
      elements.log().add(kMenu, QStringLiteral("the menu could not be fetched again"), screenTextOf(e), LogLevel::warn);
    }
  }
}

}  // namespace tavrin
