#pragma once
// What the Orders tab's lists show, worked out from the chosen orders and the clock: a lane's tiles, the list
// layout's rows, today's history rows and the staff chips. Plain functions; the state hands their rows to its
// models.

#include "roles/terminal/board/board_rows.h"
#include "roles/terminal/board/board_rules.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace tavrin::board {

// The roles of a lane's tiles.
const QByteArrayList& tileRoles();
// The roles of the list layout's rows.
const QByteArrayList& listRoles();
// The roles of today's history: each row is an order ("order") or the header of orders paid together ("group").
const QByteArrayList& historyRoles();

// The tiles of the orders that have a station at one of the lane's stages, in the board's order; each tile shows
// those stations only.
std::vector<BoardRow> tileRows(const QList<Order>& orders, const orders::Lane& lane, const QDateTime& now);
// One row per order with a station still to make or hand over.
std::vector<BoardRow> listRows(const QList<Order>& orders, const QDateTime& now);
// The entries of the listed orders, those paid together under their header.
std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency);
// "Everyone" first (its key empty), then one chip per server.
QVariantList staffChips(const QList<Order>& orders, const std::optional<QString>& filter, const QString& currency);

}  // namespace tavrin::board
