#pragma once
// The manager console's rules that need no screen and no network: names, the day's figures, the texts of list
// rows, the readers of what a manager types and the bodies the editors send. Plain values only, so the readers of
// large answers run on a worker.

#include "core/domain/format.h"
#include "core/domain/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <variant>

namespace tavrin::manager_rules {

// --- people ----------------------------------------------------------------------------------------------------

// The texts among "name", "firstName" and "lastName" that are not empty, joined by a blank and trimmed; else
// "email" (empty when absent).
QString staffDisplayName(const Json& staff);

// --- Today -----------------------------------------------------------------------------------------------------

// What one order row shows.
struct OrderRow {
  QString time;       // local hh:mm, or "—"
  QString number;     // "#" and the last hyphen-separated piece of "orderNumber"
  QString allergens;  // in capitals, joined by ", "; empty when none
  QString detail;     // order type, "Table n", taken by: those not empty, joined by " · "
  QString status;     // in capitals
  QString statusKey;  // "preparing", "ready", "delivered", "cancelled" or "other": the chip's colour
  QString amount;     // money in the order's currency

  QVariantMap toMap() const;
};

struct TodayFigures {
  int orders = 0;
  double revenue = 0;
  double average = 0;
  int stillOpen = 0;
  QString currency = format::kFallbackCurrency;
  QList<OrderRow> rows;  // the first `maxRows` of today's orders, in the server's order
};

// Whether an order's "createdAt" falls on `today` (the local calendar date): a time with a zone is read in UTC,
// one without as local time.
bool createdToday(const Json& order, QDate today);
// Amounts in the order's own currency, or the shop's when the order names none.
OrderRow orderRow(const Json& order, const QString& shopCurrency);
// The day from an answer that is a list of orders or an object with "orders" (an order whose total has no finite
// pence, or would take the sum past them, counts nowhere). Throws JsonError when it is neither.
TodayFigures todayOf(const Json& answer, QDate today, const QString& shopCurrency, int maxRows = 40);

// --- menu items ------------------------------------------------------------------------------------------------

struct ItemRecord {
  Json item;           // as the manager API sent it
  QString id;          // "_id" as text
  QString name;        // "name" as text
  QString lowerName;   // for the search
  QString priceLine;   // "£4.50  ·  takeaway £4.00"
  QString ingredients; // joined by ", "
};
// Prices in the shop's `currency`.
ItemRecord itemRecord(Json item, const QString& currency);
// The objects of a list answer, sorted by name in character-code order. Throws JsonError for anything but a list.
QList<ItemRecord> readItems(const Json& answer, const QString& currency);
// The positions of the items whose name contains the search text (trimmed, in small letters); all when it is empty.
QList<int> filterItems(const QList<ItemRecord>& items, const QString& search);
bool onSale(const Json& item);

// The largest price a manager can type.
inline constexpr double kLargestPrice = 99999.99;
// A price typed by a manager: trimmed, "," read as ".", digits with at most one point and at most two decimals,
// from 0 to kLargestPrice; none otherwise, so that a price is never saved as something other than what was typed.
std::optional<double> readAmount(const QString& text);
// What a price field says under it when its text is no price (in the shop's `currency`); "" when it is one, or
// when it is empty and `emptyAllowed`.
QString priceProblem(const QString& text, bool emptyAllowed, const QString& currency);
// Two decimals, as an edit field starts.
QString twoDecimals(double value);

struct ChosenGroup {
  QString id;
  bool required = false;
};
// The groups an item offers: "optionId" as text, or the "_id" of an "optionId" object; each with its "required".
QList<ChosenGroup> chosenGroupsOf(const Json& item);
QStringList ingredientsOf(const Json& item);

// The body that saves an item's prices, ingredients and groups: an unreadable price keeps `currentPrice`, an empty
// or unreadable takeaway sends null.
Json itemSaveBody(const QString& priceText, double currentPrice, const QString& takeawayText,
                  const QStringList& ingredients, const QList<ChosenGroup>& groups);

// The name under which a picture is uploaded: the part of its path after the last "/" or "\", "photo.jpg" when
// that is empty.
QString uploadFileName(const QString& path);

// --- option groups ---------------------------------------------------------------------------------------------

struct ValueRow {
  QString name;
  double price = 0;
};
QList<ValueRow> valueRowsOf(const Json& group);
// A label of a value: its name, and " +£0.50" (in the shop's `currency`) when its price is above 0.
QString valueLabel(const Json& value, const QString& currency);
// A typed extra price; 0 when it cannot be read.
double extraPrice(const QString& text);
inline const QString kGroupRefused = QStringLiteral("Give the group a name and at least one option");
// The body of a group, or the refusal when the name is blank or no row has a name.
std::variant<Json, QString> groupBody(const QString& name, bool pickOne, const QList<ValueRow>& rows);

// --- staff, tables, devices ------------------------------------------------------------------------------------

// The objects of a list answer. Throws JsonError for anything but a list.
QList<Json> objectsOf(const Json& answer);

Json staffBody(bool isNew, const QString& first, const QString& last, const QString& email,
               const QString& password, const QString& role);

// A table's body: number, name and room trimmed; seats only when typed, as a whole number or null.
Json tableBody(const QString& number, const QString& name, const QString& room, const QString& seats);

// Active, last seen, and fewer than 5 whole minutes ago.
bool online(const Json& device, const QDateTime& now);
inline const QStringList kTabNames{QStringLiteral("Home"), QStringLiteral("Orders"), QStringLiteral("Tables"),
                                   QStringLiteral("Collections"), QStringLiteral("Cash"), QStringLiteral("Stock"),
                                   QStringLiteral("Hub"), QStringLiteral("Cold")};
// A tap on a tab chip: an empty list is first all eight; then the name goes, or joins at the end.
QStringList toggleTab(QStringList tabs, const QString& name);
bool tabTicked(const QStringList& tabs, const QString& name);

}  // namespace tavrin::manager_rules
