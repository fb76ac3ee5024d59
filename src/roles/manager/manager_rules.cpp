/*
 * Turns JSON answers into plain rows, figures and labels, and turns typed text back into JSON
 * bodies to send. The functions share no changing state: what they need comes in as arguments and
 * goes out as values. On the way in, todayOf filters orders with createdToday and builds rows with
 * orderRow, and readItems builds the records that filterItems searches. On the way out, readAmount
 * is the one price reader behind priceProblem, itemSaveBody and extraPrice, so the hint under a
 * field and the saved value agree. readItems, objectsOf and todayOf throw JsonError for a wrong
 * outer shape and skip list entries that are not objects.
 */
#include "roles/manager/manager_rules.h"

#include "core/domain/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavrin::manager_rules {

namespace {

QString textIn(const Json& obj, std::string_view key) { return jr::textOr(obj, {key}); }

const QString kDash = QStringLiteral("—");
const QString kDot = QStringLiteral(" · ");
// An amount that can be added up and shown: its pence are a finite number.
bool countable(double v) { return std::isfinite(v * 100); }

}  // namespace

QString staffDisplayName(const Json& staff) {
  QStringList parts;
  // All the keys that hold text are joined in this order, so "name" "Ann" with "lastName" "Lee"
  // gives "Ann Lee". A value that is not a string is passed over.
  for (std::string_view key : {"name", "firstName", "lastName"}) {
    const Json* v = jr::field(staff, key);
    if (v && v->is_string() && !v->get_ref<const std::string&>().empty())
      parts << jr::qs(v->get_ref<const std::string&>());
  }
  const QString joined = parts.join(QLatin1Char(' ')).trimmed();
  // A name made only of blanks trims to nothing and so falls back to the e-mail too.
  return joined.isEmpty() ? textIn(staff, "email") : joined;
}

// --- Today -----------------------------------------------------------------------------------------------------

QVariantMap OrderRow::toMap() const {
  return {{QStringLiteral("time"), time},       {QStringLiteral("number"), number},
          {QStringLiteral("allergens"), allergens}, {QStringLiteral("detail"), detail},
          {QStringLiteral("status"), status},   {QStringLiteral("statusKey"), statusKey},
          {QStringLiteral("amount"), amount}};
}

bool createdToday(const Json& order, QDate today) {
  const std::optional<QDateTime> at = jr::time(order, {"createdAt"});
  if (!at) return false;
  // A zoned time is judged by its UTC date alone: 23:30 at -02:00 on 1 May is 01:30 UTC, so it
  // belongs to 2 May.
  const QDate date = at->timeSpec() == Qt::LocalTime ? at->date() : at->toUTC().date();
  return date == today;
}

OrderRow orderRow(const Json& order, const QString& shopCurrency) {
  OrderRow row;
  const std::optional<QDateTime> at = jr::time(order, {"createdAt"});
  row.time = at ? format::hhmm(*at) : kDash;
  const QString number = textIn(order, "orderNumber");
  // Without a hyphen lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text;
  // "A-20-017" becomes "#017" and an empty number a bare "#".
  row.number = QStringLiteral("#") + number.mid(number.lastIndexOf(QLatin1Char('-')) + 1);
  if (const Json* allergens = jr::field(order, "allergens"); allergens && allergens->is_array()) {
    QStringList words;
    for (const Json& a : *allergens) {
      const QString word = jr::textOf(a);
      if (!word.trimmed().isEmpty()) words << word;
    }
    row.allergens = words.join(QStringLiteral(", ")).toUpper();
  }
  QStringList detail;
  const QString type = textIn(order, "orderType");
  if (!type.isEmpty()) detail << type;
  const QString table = textIn(order, "tableNumber");
  if (!table.isEmpty()) detail << QStringLiteral("Table ") + table;
  const QString takenBy = textIn(order, "takenBy");
  if (!takenBy.isEmpty()) detail << takenBy;
  row.detail = detail.join(kDot);
  const QString status = textIn(order, "status");
  row.status = status.toUpper();
  static const QStringList coloured{QStringLiteral("preparing"), QStringLiteral("ready"),
                                    QStringLiteral("delivered"), QStringLiteral("cancelled")};
  // The comparison uses the raw status, not the capitals shown, so it is case-sensitive;
  // "received" and "accepted" land in "other".
  row.statusKey = coloured.contains(status) ? status : QStringLiteral("other");
  const QString currency = textIn(order, "currency");
  const double total = jr::numberOr(order, {"totalAmount"}, 0);
  // The test keeps an infinite or overflowing total away from the money formatter; such a row
  // shows the dash.
  row.amount = countable(total) ? format::money(total, currency.isEmpty() ? shopCurrency : currency)
                                : kDash;
  return row;
}

TodayFigures todayOf(const Json& answer, QDate today, const QString& shopCurrency, int maxRows) {
  const Json* list = nullptr;
  if (answer.is_array()) {
    list = &answer;
  } else if (answer.is_object()) {
    list = jr::list(answer, {"orders"});
  } else {
    throw JsonError("the orders are neither a list nor an object");
  }
  TodayFigures out;
  out.currency = shopCurrency;
  // An object in which no "orders" list is found is a day without orders, not an error: the
  // figures stay at zero in the shop's currency.
  if (!list) return out;
  static const QStringList open{QStringLiteral("received"), QStringLiteral("accepted"), QStringLiteral("preparing"),
                                QStringLiteral("ready")};
  bool first = true;
  for (const Json& order : *list) {
    if (!order.is_object() || !createdToday(order, today)) continue;
    double amount = 0;
    OrderRow row;
    // The amount and the row are read before any figure changes, so an order that throws here
    // leaves the totals as they were. Once the rows are full no more are built, but later orders
    // still count in the figures.
    try {
      amount = jr::numberOr(order, {"totalAmount"}, 0);
      if (out.rows.size() < maxRows) row = orderRow(order, shopCurrency);
    } catch (const JsonError&) {
      continue;  // an order that cannot be read counts nowhere
    }
    // Neither can one whose total has no finite pence, nor one that would take the day's sum past them.
    if (!countable(amount) || !countable(out.revenue + amount)) continue;
    // The first counted order alone settles the day's currency: its own, or the shop's when it
    // names none.
    if (first) {
      const QString currency = textIn(order, "currency");
      if (!currency.isEmpty()) out.currency = currency;
      first = false;
    }
    const QString status = textIn(order, "status");
    ++out.orders;
    // A cancelled order adds nothing to the revenue, yet it has already been counted in `orders`
    // and may still take a row.
    if (status != QLatin1String("cancelled")) out.revenue += amount;
    if (open.contains(status)) ++out.stillOpen;
    // The list has not grown since the same test in the try block, so a row is appended exactly
    // when it was built.
    if (out.rows.size() < maxRows) out.rows.append(std::move(row));
  }
  // The divisor includes cancelled orders: 10, 20 and a cancelled 5 give 30 over 3 orders, an
  // average of 10. With no orders the result is 0 rather than a division by zero.
  out.average = out.orders > 0 ? out.revenue / out.orders : 0;
  return out;
}

// --- menu items ------------------------------------------------------------------------------------------------

bool onSale(const Json& item) { return jr::unlessFalse(item, {"isActive"}); }

// Entries are trimmed and blank ones dropped; a missing or non-list "ingredients" gives an empty
// list.
QStringList ingredientsOf(const Json& item) {
  QStringList out;
  const Json* list = jr::field(item, "ingredients");
  if (!list || !list->is_array()) return out;
  for (const Json& i : *list) {
    const QString text = jr::textOf(i).trimmed();
    if (!text.isEmpty()) out << text;
  }
  return out;
}

ItemRecord itemRecord(Json item, const QString& currency) {
  ItemRecord r;
  r.id = textIn(item, "_id");
  r.name = textIn(item, "name");
  // Lowered once here, so that filterItems does not lower every name again on each search.
  r.lowerName = r.name.toLower();
  // A price that cannot be read is shown as 0, whereas an unreadable takeaway price adds nothing
  // to the line.
  const double price = jr::numberLoose(item, {"price"}).value_or(0);
  r.priceLine = format::money(price, currency);
  if (const auto takeaway = jr::numberLoose(item, {"takeawayPrice"}))
    r.priceLine += QStringLiteral("  ·  takeaway ") + format::money(*takeaway, currency);
  r.ingredients = ingredientsOf(item).join(QStringLiteral(", "));
  // Moved last, because every field above is read from `item`.
  r.item = std::move(item);
  return r;
}

QList<ItemRecord> readItems(const Json& answer, const QString& currency) {
  if (!answer.is_array()) throw JsonError("the items are not a list");
  QList<ItemRecord> out;
  out.reserve(qsizetype(answer.size()));
  for (const Json& item : answer)
    if (item.is_object()) out.append(itemRecord(item, currency));
  // Stable, so items with equal names keep the order of the answer. Capitals sort before small
  // letters: "Zebra" comes before "apple".
  std::stable_sort(out.begin(), out.end(), [](const ItemRecord& a, const ItemRecord& b) { return a.name < b.name; });
  return out;
}

// The result holds positions in the list passed in, so it is only good for that list in that order
// and has to be computed again when the items are reloaded.
QList<int> filterItems(const QList<ItemRecord>& items, const QString& search) {
  const QString needle = search.trimmed().toLower();
  QList<int> out;
  out.reserve(items.size());
  for (int i = 0; i < items.size(); ++i)
    if (needle.isEmpty() || items[i].lowerName.contains(needle)) out.append(i);
  return out;
}

std::optional<double> readAmount(const QString& text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // Both halves are optional, so "4", "4." and ".5" all match. The pattern also lets through an
  // empty text and a lone ".", which the test on the two captures then refuses.
  static const QRegularExpression price(QStringLiteral("^(\\d*)(?:\\.(\\d{0,2}))?$"));
  const QRegularExpressionMatch m = price.match(t);
  if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) return std::nullopt;
  // Whole pence, counted without rounding; leading zeros aside, more than five whole digits is above the cap.
  QString whole = m.captured(1);
  while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
  // This also bounds the conversion below: at most five digits reach toLongLong, so the pence
  // cannot overflow.
  if (whole.size() > 5) return std::nullopt;
  // Padding on the right makes one decimal mean tens of pence: "4.5" gives 4 * 100 + 50 = 450,
  // while "4.05" gives 405.
  const qint64 pence = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
  // The cap is rounded to whole pence, 9999999, so that floating-point error in the product cannot
  // shut out the cap itself.
  if (pence > qint64(std::llround(kLargestPrice * 100))) return std::nullopt;
  return double(pence) / 100;
}

QString priceProblem(const QString& text, bool emptyAllowed, const QString& currency) {
  if (emptyAllowed && text.trimmed().isEmpty()) return {};
  if (readAmount(text)) return {};
  return QStringLiteral("Type a price such as 4.50, up to ") + format::money(kLargestPrice, currency);
}

QString twoDecimals(double value) { return format::decimals2(value); }

QList<ChosenGroup> chosenGroupsOf(const Json& item) {
  QList<ChosenGroup> out;
  const Json* options = jr::field(item, "options");
  if (!options || !options->is_array()) return out;
  for (const Json& o : *options) {
    if (!o.is_object()) continue;
    const Json* ref = jr::field(o, "optionId");
    if (!ref) continue;
    // The reference may be a plain id or an object carrying "_id"; both end as the same text, so
    // the duplicate test below works across the two forms.
    const QString id = ref->is_object() ? textIn(*ref, "_id") : jr::textOf(*ref);
    if (id.isEmpty()) continue;
    // The first entry for a group wins, together with its "required" flag; later ones with the
    // same id are dropped.
    if (std::any_of(out.begin(), out.end(), [&](const ChosenGroup& g) { return g.id == id; })) continue;
    out.append({id, jr::trueOnly(o, {"required"})});
  }
  return out;
}

Json itemSaveBody(const QString& priceText, double currentPrice, const QString& takeawayText,
                  const QStringList& ingredients, const QList<ChosenGroup>& groups) {
  Json body = Json::object();
  body["price"] = readAmount(priceText).value_or(currentPrice);
  const std::optional<double> takeaway = readAmount(takeawayText);
  // The test is whether a number was read, not whether it is above zero: a typed 0 is sent as 0.
  body["takeawayPrice"] = takeaway ? Json(*takeaway) : Json(nullptr);
  Json list = Json::array();
  for (const QString& i : ingredients) list.push_back(jr::ss(i));
  body["ingredients"] = std::move(list);
  Json options = Json::array();
  for (const ChosenGroup& g : groups) {
    Json o = Json::object();
    o["optionId"] = jr::ss(g.id);
    o["required"] = g.required;
    options.push_back(std::move(o));
  }
  body["options"] = std::move(options);
  return body;
}

QString uploadFileName(const QString& path) {
  // The later of the two separators counts, so "C:\pics/a.png" gives "a.png". With neither, both
  // searches give -1 and the whole path is the name.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.mid(cut + 1);
  return name.isEmpty() ? QStringLiteral("photo.jpg") : name;
}

// --- option groups ---------------------------------------------------------------------------------------------

QList<ValueRow> valueRowsOf(const Json& group) {
  QList<ValueRow> out;
  const Json* values = jr::field(group, "values");
  if (!values || !values->is_array()) return out;
  // No entry is filtered out, so row positions match the group's list; a price that cannot be read
  // becomes 0.
  for (const Json& v : *values) out.append({textIn(v, "value"), jr::numberLoose(v, {"price"}).value_or(0)});
  return out;
}

QString valueLabel(const Json& value, const QString& currency) {
  const QString name = textIn(value, "value");
  const double price = jr::numberLoose(value, {"price"}).value_or(0);
  return price > 0 ? name + QStringLiteral(" +") + format::money(price, currency) : name;
}

double extraPrice(const QString& text) { return readAmount(text).value_or(0); }

std::variant<Json, QString> groupBody(const QString& name, bool pickOne, const QList<ValueRow>& rows) {
  Json values = Json::array();
  for (const ValueRow& r : rows) {
    const QString value = r.name.trimmed();
    if (value.isEmpty()) continue;
    Json v = Json::object();
    v["value"] = jr::ss(value);
    v["price"] = r.price;
    // Taken from the number of values kept so far, so skipped blank rows leave no gaps: "Small",
    // "" and "Large" get 0 and 1.
    v["sortOrder"] = int(values.size());
    values.push_back(std::move(v));
  }
  const QString trimmed = name.trimmed();
  // The refusal travels as the QString alternative of the variant, so a caller has to check which
  // one it holds.
  if (trimmed.isEmpty() || values.empty()) return kGroupRefused;
  Json body = Json::object();
  body["name"] = jr::ss(trimmed);
  body["displayType"] = pickOne ? "radio" : "checkbox";
  body["values"] = std::move(values);
  return body;
}

// --- staff, tables, devices ------------------------------------------------------------------------------------

QList<Json> objectsOf(const Json& answer) {
  if (!answer.is_array()) throw JsonError("the answer is not a list");
  QList<Json> out;
  out.reserve(qsizetype(answer.size()));
  for (const Json& j : answer)
    if (j.is_object()) out.append(j);
  return out;
}

Json staffBody(bool isNew, const QString& first, const QString& last, const QString& email,
               const QString& password, const QString& role) {
  Json body = Json::object();
  body["firstName"] = jr::ss(first.trimmed());
  body["lastName"] = jr::ss(last.trimmed());
  // A new member sends all three fields whatever they hold. An edit leaves the e-mail out, and the
  // password too unless one was typed. The password is not trimmed, since a blank can be part of
  // it.
  if (isNew) {
    body["email"] = jr::ss(email.trimmed());
    body["password"] = jr::ss(password);
    body["role"] = jr::ss(role);
  } else {
    body["role"] = jr::ss(role);
    if (!password.isEmpty()) body["password"] = jr::ss(password);
  }
  return body;
}

Json tableBody(const QString& number, const QString& name, const QString& room, const QString& seats) {
  Json body = Json::object();
  body["number"] = jr::ss(number.trimmed());
  body["name"] = jr::ss(name.trimmed());
  body["room"] = jr::ss(room.trimmed());
  const QString s = seats.trimmed();
  if (!s.isEmpty()) {
    bool ok = false;
    const int n = s.toInt(&ok);
    // toInt needs the whole text to be a number: "4" gives 4, while "4.5" and "4 seats" give null.
    body["seats"] = ok ? Json(n) : Json(nullptr);
  }
  return body;
}

bool online(const Json& device, const QDateTime& now) {
  if (textIn(device, "status") != QLatin1String("active")) return false;
  const std::optional<QDateTime> seen = jr::time(device, {"lastSeenAt"});
  if (!seen) return false;
  // Integer division drops the part minute: 299999 ms is 4 and still online, 300000 ms is 5 and
  // not. A time ahead of `now` gives a result of 0 or below, which passes as well.
  return seen->msecsTo(now) / 60000 < 5;
}

QStringList toggleTab(QStringList tabs, const QString& name) {
  // An empty list stands for every tab, so it is spelled out before a name can be taken away: a
  // first tap on "Cash" leaves the other seven. Removing the only name left gives an empty list
  // again, which tabTicked reads as all ticked.
  if (tabs.isEmpty()) tabs = kTabNames;
  if (tabs.contains(name))
    tabs.removeAll(name);
  else
    tabs.append(name);
  return tabs;
}

bool tabTicked(const QStringList& tabs, const QString& name) { return tabs.isEmpty() || tabs.contains(name); }

}  // namespace tavrin::manager_rules
