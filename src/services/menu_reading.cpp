#include "services/menu_reading.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>

namespace tavrin {

QString menuChannelFor(const QString& role) {
  if (role == QLatin1String("kiosk")) return QStringLiteral("kiosk");
  if (role == QLatin1String("pos") || role == QLatin1String("mobile-till")) return QStringLiteral("till");
  if (role == QLatin1String("waiter")) return QStringLiteral("waiter");
  return QString();
}

MenuSnapshot readMenu(const Json& menu, const QString& channel) {
  MenuSnapshot s;
  if (!menu.is_object()) throw JsonError("the menu is not an object");
  if (const Json* categories = jr::list(menu, {"categories"})) {
    s.categories.reserve(qsizetype(categories->size()));
    for (const Json& entry : *categories) {
      Category c = Category::fromJson(entry);
      if (!c.hiddenOn(channel)) s.categories.append(std::move(c));
    }
  }
  if (const Json* items = jr::list(menu, {"items"})) {
    s.items.reserve(qsizetype(items->size()));
    for (const Json& entry : *items) {
      const Json* active = jr::field(entry, "isActive");
      if (active && active->is_boolean() && !active->get<bool>()) {
        s.offInPanel.append(MenuItem::fromJson(entry));
        continue;
      }
      MenuItem item = MenuItem::fromJson(entry);
      if (jr::trueOnly(entry, {"branchDisabled"})) s.offSale.insert(item.id);
      if (!item.hiddenOn(channel)) s.items.append(std::move(item));
    }
  }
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

Json decodeBody(const QByteArray& body) {
  // Most answers are valid UTF-8 and are read as they are; only a body the reader refuses is read again with
  // malformed sequences replaced.
  if (auto json = jr::parse(std::string_view(body.constData(), size_t(body.size())))) return std::move(*json);
  auto json = jr::parse(QString::fromUtf8(body).toStdString());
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

BootstrapMenu readBootstrap(const QByteArray& body, const QString& channel, bool wantObject) {
  Json boot = decodeBody(body);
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

  // The cache keeps the menu and the staff as they came, not filtered.
  Json menu = jr::field(boot, "menu") ? std::move(boot["menu"]) : Json::object();
  Json staffList = staff ? std::move(boot["staff"]) : Json::array();
  Json cache = cacheObject(out.menuVersion, out.imageVersion, std::move(menu), std::move(staffList));
  out.cacheText = QByteArray::fromStdString(cache.dump());
  if (wantObject) out.cacheObject = std::move(cache);
  return out;
}

HubMenu readHubMenu(const Json& message, const QString& channel) {
  HubMenu out;
  out.menuVersion = jr::textOr(message, {"menuVersion"});
  out.imageVersion = jr::textOr(message, {"imageVersion"});
  out.menu = readMenu(objectOr(message, "menu"), channel);
  return out;
}

QByteArray hubCacheText(const Json& message, const std::optional<QByteArray>& oldCache) {
  Json staff = Json::array();
  if (const Json* given = jr::field(message, "staff")) {
    staff = *given;
  } else if (oldCache) {
    if (auto old = jr::parse(std::string_view(oldCache->constData(), size_t(oldCache->size())));
        old && old->is_object()) {
      if (const Json* kept = jr::field(*old, "staff")) staff = *kept;
    }
  }
  const Json* menu = jr::field(message, "menu");
  return QByteArray::fromStdString(cacheObject(jr::textOr(message, {"menuVersion"}),
                                               jr::textOr(message, {"imageVersion"}),
                                               menu ? *menu : Json::object(), std::move(staff))
                                       .dump());
}

}  // namespace tavrin

// The lambdas live in plain functions, not in the coroutines that await them: this compiler mishandles lambda
// captures made inside a coroutine's await expression.

#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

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

void dropLater(Json tree) {
  auto owned = std::make_unique<Json>(std::move(tree));
  (void)QtConcurrent::run([owned = std::shared_ptr<Json>(std::move(owned))]() mutable { owned.reset(); });
}

}  // namespace tavrin
