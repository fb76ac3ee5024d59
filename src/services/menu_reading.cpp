#include "services/menu_reading.h"

#include "services/json_spans.h"

#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <exception>
#include <vector>

namespace tavrin {

QString menuChannelFor(const QString& role) {
  if (role == QLatin1String("kiosk")) return QStringLiteral("kiosk");
  if (role == QLatin1String("pos") || role == QLatin1String("mobile-till")) return QStringLiteral("till");
  if (role == QLatin1String("waiter")) return QStringLiteral("waiter");
  return QString();
}

namespace {

// Menus this large are read by several workers at once.
constexpr size_t kItemsPerPart = 250;
constexpr int kMostParts = 4;

int partsFor(size_t count) {
  const int cores = std::max(1, QThread::idealThreadCount());
  return int(std::clamp<size_t>(count / kItemsPerPart, 1, size_t(std::min(kMostParts, cores))));
}

// Runs `work(part)` for parts 1 .. parts-1 on the thread pool and part 0 here, and waits for all of them. Each
// part catches its own failure; the first one (in part order) is thrown here.
template <typename Work>
void inParts(int parts, Work work) {
  std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
  auto guarded = [&](int part) {
    try {
      work(part);
    } catch (...) {
      failures[size_t(part)] = std::current_exception();
    }
  };
  std::vector<QFuture<void>> others;
  for (int part = 1; part < parts; ++part) others.push_back(QtConcurrent::run([&guarded, part] { guarded(part); }));
  guarded(0);
  // A part the pool has not started yet is run here by the wait itself.
  for (auto& f : others) f.waitForFinished();
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

struct ItemsPart {
  QList<MenuItem> offInPanel;
  QList<MenuItem> items;
  QList<QString> offSale;
  int awaitingPrice = 0;
  int skipped = 0;
  QString skippedFault;
};

void readItems(const Json& items, size_t from, size_t to, const QString& channel, ItemsPart& out) {
  for (size_t i = from; i < to; ++i) {
    const Json& entry = items[i];
    try {
      const Json* active = jr::field(entry, "isActive");
      if (active && active->is_boolean() && !active->get<bool>()) {
        out.offInPanel.append(MenuItem::fromJson(entry));
        if (jr::trueOnly(entry, {"needsPrice"})) ++out.awaitingPrice;
        continue;
      }
      MenuItem item = MenuItem::fromJson(entry);
      if (jr::trueOnly(entry, {"branchDisabled"})) out.offSale.append(item.id);
      if (!item.hiddenOn(channel)) out.items.append(std::move(item));
    } catch (const std::exception& e) {
      // One entry of the wrong kind is left out; the rest of the menu is read.
      if (out.skipped++ == 0) out.skippedFault = QStringLiteral("item %1: ").arg(i) + QString::fromUtf8(e.what());
    }
  }
}

}  // namespace

MenuSnapshot readMenu(const Json& menu, const QString& channel) {
  MenuSnapshot s;
  if (!menu.is_object()) throw JsonError("the menu is not an object");
  if (const Json* categories = jr::list(menu, {"categories"})) {
    s.categories.reserve(qsizetype(categories->size()));
    for (size_t i = 0; i < categories->size(); ++i) {
      try {
        Category c = Category::fromJson((*categories)[i]);
        if (!c.hiddenOn(channel)) s.categories.append(std::move(c));
      } catch (const std::exception& e) {
        if (s.skipped++ == 0) s.skippedFault = QStringLiteral("category %1: ").arg(i) + QString::fromUtf8(e.what());
      }
    }
  }
  if (const Json* items = jr::list(menu, {"items"})) {
    const int parts = partsFor(items->size());
    std::vector<ItemsPart> read(static_cast<size_t>(parts));
    const size_t each = (items->size() + size_t(parts) - 1) / size_t(parts);
    inParts(parts, [&](int part) {
      const size_t from = size_t(part) * each;
      readItems(*items, std::min(from, items->size()), std::min(from + each, items->size()), channel,
                read[size_t(part)]);
    });
    s.items.reserve(qsizetype(items->size()));
    for (ItemsPart& part : read) {
      if (part.skipped > 0 && s.skipped == 0) s.skippedFault = part.skippedFault;
      s.skipped += part.skipped;
      s.offInPanel.append(std::move(part.offInPanel));
      s.awaitingPrice += part.awaitingPrice;
      s.items.append(std::move(part.items));
      for (const QString& id : part.offSale) s.offSale.insert(id);
    }
  }
  if (s.skipped > 0 && s.items.isEmpty() && s.offInPanel.isEmpty() && s.categories.isEmpty())
    throw JsonError(("no entry of the menu could be read (" + s.skippedFault + ")").toStdString());
  std::stable_sort(s.categories.begin(), s.categories.end(), [&channel](const Category& a, const Category& b) {
    return a.orderOn(channel) < b.orderOn(channel);
  });
  std::stable_sort(s.items.begin(), s.items.end(), [&channel](const MenuItem& a, const MenuItem& b) {
    return a.orderOn(channel) < b.orderOn(channel);
  });
  return s;
}

QList<StaffMember> readStaff(const Json* staff) {
  QList<StaffMember> out;
  if (!staff) return out;
  if (!staff->is_array()) throw JsonError("the staff list is not a list");
  for (const Json& entry : *staff)
    if (entry.is_object()) out.append(StaffMember::fromJson(entry));
  return out;
}

std::int64_t menuCutTime(const QString& version) {
  static const QRegularExpression pattern(QStringLiteral("^s[0-9]+-([0-9]{10,})-"));
  const auto match = pattern.match(version);
  if (!match.hasMatch()) return 0;
  const QByteArray digits = match.captured(1).toLatin1();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
  if (error != std::errc() || end != digits.constData() + digits.size()) return 0;
  return value;
}

Json decodeBody(const QByteArray& body, bool* asReceived) {
  // Most answers are valid UTF-8 and are read as they are; only a body the reader refuses is read again with
  // malformed sequences replaced.
  if (asReceived) *asReceived = true;
  jr::Parsed first = jr::read(std::string_view(body.constData(), size_t(body.size())), jr::kFileLimits);
  if (first.json) return std::move(*first.json);
  if (first.refusal != jr::Refusal::notJson) throw JsonError("the answer is " + jr::refusalText(first).toStdString());
  if (asReceived) *asReceived = false;
  auto json = jr::parse(QString::fromUtf8(body).toStdString(), jr::kFileLimits);
  if (!json) throw JsonError("the answer is not JSON");
  return std::move(*json);
}

namespace {

// The object under `key`; an absent one is an empty object, one of another kind throws.
const Json& objectOr(const Json& obj, const char* key) {
  static const Json empty = Json::object();
  const Json* v = jr::map(obj, {key});
  return v ? *v : empty;
}

// {"menuVersion", "imageVersion", "menu", "staff"} in this order.
Json cacheObject(const QString& menuVersion, const QString& imageVersion, Json menu, Json staff) {
  Json cache = Json::object();
  cache["menuVersion"] = jr::ss(menuVersion);
  cache["imageVersion"] = jr::ss(imageVersion);
  cache["menu"] = std::move(menu);
  cache["staff"] = std::move(staff);
  return cache;
}

}  // namespace

CachedMenu readCachedMenu(const QByteArray& text, const QString& channel) {
  const Json cache = decodeBody(text);
  if (!cache.is_object()) throw JsonError("the menu cache is not an object");
  CachedMenu out;
  out.menuVersion = jr::textOr(cache, {"menuVersion"});
  out.imageVersion = jr::textOr(cache, {"imageVersion"});
  out.menu = readMenu(objectOr(cache, "menu"), channel);
  out.staff = readStaff(jr::list(cache, {"staff"}));
  return out;
}

namespace {

namespace spans = json_spans;

// The text of a document with one part replaced.
std::string spliced(const QByteArray& body, spans::Span part, std::string_view with) {
  std::string out;
  out.reserve(size_t(body.size() - part.size()) + with.size());
  out.append(body.constData(), size_t(part.from));
  out.append(with);
  out.append(body.constData() + part.to, size_t(body.size() - part.to));
  return out;
}

// A bootstrap read with its menu items cut into parts that several workers read at once; the same JSON as reading
// it whole. None when the text is laid out in a way the cut does not follow, or a part does not read (the caller
// then reads it whole, which also replaces malformed UTF-8).
std::optional<Json> decodeInParts(const QByteArray& body) {
  const auto top = spans::objectMembers(body, {QByteArrayLiteral("menu")});
  const auto menu = top.constFind(QByteArrayLiteral("menu"));
  if (menu == top.constEnd()) return std::nullopt;
  const auto inMenu = spans::objectMembers(body, {QByteArrayLiteral("items")}, menu->from);
  const auto items = inMenu.constFind(QByteArrayLiteral("items"));
  if (items == inMenu.constEnd() || items->to > menu->to) return std::nullopt;
  const auto elements = spans::arrayElements(body, items->from);
  if (!elements || size_t(elements->size()) < 2 * kItemsPerPart) return std::nullopt;

  const int parts = partsFor(size_t(elements->size()));
  const qsizetype each = (elements->size() + parts - 1) / parts;
  std::vector<std::optional<Json>> read(static_cast<size_t>(parts) + 1);
  inParts(parts + 1, [&](int part) {
    if (part == parts) {
      // The document with an empty list in the items' place.
      const std::string rest = spliced(body, *items, "[]");
      read[size_t(part)] = jr::parse(rest, jr::kFileLimits);
      return;
    }
    const qsizetype first = part * each;
    const qsizetype last = std::min(elements->size(), first + each) - 1;
    if (first > last) {
      read[size_t(part)] = Json::array();
      return;
    }
    std::string text;
    const qsizetype from = (*elements)[first].from;
    const qsizetype to = (*elements)[last].to;
    text.reserve(size_t(to - from) + 2);
    text += '[';
    text.append(body.constData() + from, size_t(to - from));
    text += ']';
    read[size_t(part)] = jr::parse(text, jr::kFileLimits);
  });
  for (const auto& r : read)
    if (!r) return std::nullopt;

  Json doc = std::move(*read.back());
  if (!doc.is_object()) return std::nullopt;
  Json& menuValue = doc["menu"];
  if (!menuValue.is_object()) return std::nullopt;
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(size_t(elements->size()));
  for (int part = 0; part < parts; ++part)
    for (Json& e : *read[size_t(part)]) list.push_back(std::move(e));
  menuValue["items"] = std::move(list);
  return doc;
}

QByteArray quoted(const QString& text) { return QByteArray::fromStdString(Json(jr::ss(text)).dump()); }

}  // namespace

Json decodeBootstrap(const QByteArray& body, bool* asReceived) {
  if (auto doc = decodeInParts(body)) {
    if (asReceived) *asReceived = true;
    return std::move(*doc);
  }
  return decodeBody(body, asReceived);
}

BootstrapMenu readBootstrap(const QByteArray& body, const QString& channel, bool wantObject) {
  bool asReceived = false;
  Json boot = decodeBootstrap(body, &asReceived);
  if (!boot.is_object()) throw JsonError("the bootstrap is not an object");
  BootstrapMenu out;
  out.menuVersion = jr::strictText(boot, {"menuVersion"}).value_or(QString());
  out.branchKey = jr::textOr(boot, {"branchKey"});
  if (const Json* branch = jr::field(boot, "branch"); branch && branch->is_object()) {
    if (const Json* hour = jr::field(*branch, "tradingDayStartHour"); hour && hour->is_number())
      out.tradingDayStartHour = std::clamp(jr::clampToInt(hour->get<double>()), 0, 23);
  }
  out.imageVersion = jr::textOr(boot, {"imageVersion"});
  out.menu = readMenu(objectOr(boot, "menu"), channel);
  const Json* staff = jr::list(boot, {"staff"});
  out.staff = readStaff(staff);
  const bool hasMenu = jr::field(boot, "menu") != nullptr;

  // The cache keeps the menu and the staff as they came. Their text is taken from the body as it is, when the
  // body was read as it is; else (malformed UTF-8 replaced) they are written out again.
  const auto members = spans::objectMembers(body, {QByteArrayLiteral("menu"), QByteArrayLiteral("staff")});
  auto raw = [&](const char* key, bool present, const char* empty) -> std::optional<QByteArrayView> {
    if (!present) return QByteArrayView(empty);
    const auto it = members.constFind(QByteArray(key));
    if (it == members.constEnd()) return std::nullopt;
    return QByteArrayView(body).sliced(it->from, it->size());
  };
  std::optional<QByteArrayView> menuText = raw("menu", hasMenu, "{}");
  std::optional<QByteArrayView> staffText = raw("staff", staff != nullptr, "[]");
  Json menu = hasMenu ? std::move(boot["menu"]) : Json::object();
  Json staffList = staff ? std::move(boot["staff"]) : Json::array();
  QByteArray written;
  if (!asReceived || !menuText || !staffText) {
    written = QByteArray::fromStdString(menu.dump()) + '\0' + QByteArray::fromStdString(staffList.dump());
    const qsizetype cut = written.indexOf('\0');
    menuText = QByteArrayView(written).first(cut);
    staffText = QByteArrayView(written).sliced(cut + 1);
  }
  const QByteArray head = QByteArrayLiteral("{\"menuVersion\":") + quoted(out.menuVersion) +
                          QByteArrayLiteral(",\"imageVersion\":") + quoted(out.imageVersion) +
                          QByteArrayLiteral(",\"menu\":");
  out.cacheText.reserve(head.size() + menuText->size() + staffText->size() + 12);
  out.cacheText.append(head).append(*menuText).append(",\"staff\":").append(*staffText).append('}');
  // The cache is written only as text that reads back: taken from the body, it is checked; written out, it is.
  if (written.isEmpty() && !Json::accept(out.cacheText.constBegin(), out.cacheText.constEnd())) {
    out.cacheText = QByteArray::fromStdString(cacheObject(out.menuVersion, out.imageVersion, menu, staffList).dump());
  }
  if (wantObject) out.cacheObject = cacheObject(out.menuVersion, out.imageVersion, std::move(menu), std::move(staffList));
  else dropLater(std::move(menu));
  // The rest of the tree is let go on another worker, so the menu is handed back sooner.
  dropLater(std::move(boot));
  return out;
}

HubMenu readHubMenu(const Json& message, const QString& channel) {
  HubMenu out;
  out.menuVersion = jr::textOr(message, {"menuVersion"});
  out.imageVersion = jr::textOr(message, {"imageVersion"});
  out.menu = readMenu(objectOr(message, "menu"), channel);
  return out;
}

namespace {

// A staff list the cache can read back, or none.
std::optional<Json> readableStaff(const Json* given) {
  if (!given || !given->is_array()) return std::nullopt;
  try {
    readStaff(given);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return *given;
}

}  // namespace

QByteArray hubCacheText(const Json& message, const std::optional<QByteArray>& oldCache) {
  // Every field the cache keeps is one its reader takes: a staff list that is not one keeps the list held before.
  std::optional<Json> staff = readableStaff(jr::field(message, "staff"));
  if (!staff && oldCache) {
    if (auto old = jr::parse(std::string_view(oldCache->constData(), size_t(oldCache->size())), jr::kFileLimits);
        old && old->is_object())
      staff = readableStaff(jr::field(*old, "staff"));
  }
  const Json* menu = jr::field(message, "menu");
  return QByteArray::fromStdString(cacheObject(jr::textOr(message, {"menuVersion"}),
                                               jr::textOr(message, {"imageVersion"}),
                                               menu && menu->is_object() ? *menu : Json::object(),
                                               staff.value_or(Json::array()))
                                       .dump(-1, ' ', false, Json::error_handler_t::replace));
}

// --- on a worker --------------------------------------------------------------------------------------------------
// The lambdas live in plain functions, not in the coroutines that await them (docs/layout.md, "Coroutines", rule 6).

namespace {

template <typename T, typename F>
Outcome<T> outcomeOf(F&& read) {
  Outcome<T> out;
  try {
    out.value = read();
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  } catch (...) {
    out.error = QStringLiteral("unknown failure");
  }
  return out;
}

}  // namespace

QFuture<Outcome<CachedMenu>> readCachedMenuLater(QByteArray text, QString channel) {
  return QtConcurrent::run([text = std::move(text), channel = std::move(channel)] {
    return outcomeOf<CachedMenu>([&] { return readCachedMenu(text, channel); });
  });
}

QFuture<Outcome<BootstrapMenu>> readBootstrapLater(QByteArray body, QString channel, bool wantObject) {
  return QtConcurrent::run([body = std::move(body), channel = std::move(channel), wantObject] {
    return outcomeOf<BootstrapMenu>([&] { return readBootstrap(body, channel, wantObject); });
  });
}

QFuture<Outcome<HubMenu>> readHubMenuLater(std::shared_ptr<const Json> message, QString channel) {
  return QtConcurrent::run([message = std::move(message), channel = std::move(channel)] {
    return outcomeOf<HubMenu>([&] { return readHubMenu(*message, channel); });
  });
}

void dropLater(MenuSnapshot snapshot) {
  if (snapshot.items.isEmpty() && snapshot.offInPanel.isEmpty() && snapshot.categories.isEmpty()) return;
  auto owned = std::make_shared<MenuSnapshot>(std::move(snapshot));
  (void)QtConcurrent::run([owned = std::move(owned)]() mutable { owned.reset(); });
}

void dropLater(Json tree) {
  auto owned = std::make_unique<Json>(std::move(tree));
  (void)QtConcurrent::run([owned = std::shared_ptr<Json>(std::move(owned))]() mutable { owned.reset(); });
}

}  // namespace tavrin
