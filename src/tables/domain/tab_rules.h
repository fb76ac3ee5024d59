#pragma once
// The rules of tab documents: which table a name means, which copies of a tab are one sitting, what a tab still
// owes with its service charge and discounts, what a floor tile shows for a tab known only from the records, and
// how the room's payments, moves and the records' rounds are taken into a local document.
//
// A tab document is the JSON object of one table's tab (local, or as the shop hub's room keeps it). Money is a
// double in the shop currency; "rounded to pence" is times 100, half away from zero, divided by 100.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/table_tab.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::tabs {

// The elements of a JSON list, each as text; empty for none or anything that is not a list.
QStringList textsOf(const Json* list);

// A table number as text, trimmed and upper-cased: " 5a " and "5A" are one table.
QString tableKey(const QString& tableNumber);
// The key without a leading "TABLE" (any case) and the blanks after it: "Table 12" and "12" give "12".
QString cleanTableNumber(const QString& tableNumber);
// The document's table key.
QString tableKeyOf(const Json& doc);
// A tab across devices: "clientSessionId", else "serverId", as text; empty when neither.
QString sessionKey(const Json& doc);
// The row reference a document is kept under: the first of "clientSessionId", "serverId", "id" whose text,
// trimmed, is neither empty nor "null"; empty when none is.
QString tabRef(const Json& doc);
bool isOpenDoc(const Json& doc);
bool isClosedDoc(const Json& doc);

double roundToPence(double x);
// The rate is a whole multiple of half a percent (0.1, 0.125; not 0.1236).
bool wholeHalfPercent(double rate);

// The shop's service charge: its rate in percent and the services it applies to.
struct ServiceRule {
  double ratePercent = 0;
  QStringList services;
  // The rate as a fraction, when it applies to eat-in tables and service is not off; else 0.
  double rate(bool serviceOff) const;
};

// A round that can never be delivered: not synced, no client order id and no items.
bool isOrphanRound(const Json& round);
// A round's total: its "total", else the sum of its lines' "subtotal".
double roundTotal(const Json& round);
// Sum of the totals of the document's rounds.
double roundsTotal(const Json& doc);

// An order of the table `key` that counts towards a tab opened at `openedMs` with the session ids `ids`: not
// cancelled, and either carrying one of the ids or made no earlier than a minute before the tab opened.
bool belongsToTab(const Order& order, const QString& key, const QStringList& ids, std::int64_t openedMs);

// What the tab document still owes, service included, rounded to pence. `orders`: the day's open orders and the
// till's own orders not yet listed (filtered here by table); `room`: the room's bill total for the table, when
// known. Throws JsonError for a number field that holds something else.
double tabTotal(const Json& doc, const QList<Order>& orders, const ServiceRule& rule, std::optional<double> room);
double tabTotal(const Json& doc, const QList<const Order*>& orders, const ServiceRule& rule, std::optional<double> room);

// What a floor tile shows for a tab: the service charge added to tabs that the records total without it.
// `hasDocument`: a local or room document exists (its total carries the service already).
double effectiveDue(const TableTab& tab, const ServiceRule& rule, bool serviceOff, bool hasDocument,
                    const QList<Order>& orders);
double effectiveDue(const TableTab& tab, const ServiceRule& rule, bool serviceOff, bool hasDocument,
                    const QList<const Order*>& orders);

// Whether a local document and a tab from the records are the same sitting.
bool sameSitting(const Json& doc, const TableTab& tab);
// Whether a tab of the records is shadowed by a local document with its server id.
bool shadowedByLocal(const std::vector<Json>& docs, const std::optional<QString>& serverId,
                     const QString& tableNumber, const std::optional<QString>& clientSessionId);

// Takes the room document's payments that the local one lacks (by "at" | amount | method) and the largest paid
// amount; true when the local document changed.
bool adoptRoomPayments(Json& doc, const Json& room);
// Takes the room's table number, move time and server id unless the local move is newer; true when changed.
bool adoptRoomPlace(Json& doc, const Json& room);
// The rounds of a local document after a bill read from the records: the server's rounds in order (an unsynced
// one whose local copy still holds items stays local), then the rounds only this till knows.
Json roundsAfterBill(const Json& localRounds, const Json& serverRounds, const Json& localOnly);

}  // namespace tavrin::tabs
