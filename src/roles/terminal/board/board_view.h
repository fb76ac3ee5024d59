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

#include <QHash>

#include <array>
#include <optional>
#include <vector>

namespace tavrin::board {

// The roles of a lane's tiles.
const QByteArrayList& tileRoles();
// The roles of the list layout's rows.
const QByteArrayList& listRoles();
// The roles of today's history: each row is an order ("order") or the header of orders paid together ("group").
const QByteArrayList& historyRoles();

// What the board shows of an order that does not move with the clock (its stations, texts, lines, stamps, the
// strips of each lane, the advance step, its history row), worked out once per version of the order and kept
// while the order is shown: the 20 s tick and a change of one order work out only what moved.
class OrderViews {
 public:
  struct View {
    QList<StationRow> stations;
    QVariant ref, typeLabel, items, note, lines, stamps;
    bool allergens = false;
    bool canAdvance = false;
    QVariant advanceLabel;
    bool advanceGreen = false;
    bool waiting = false;  // a station still to make or hand over
    // The creation time in UTC: waits worked out against a UTC clock look up no time zone.
    std::optional<QDateTime> createdUtc;
    QVariant rowLine;
    QString rowStatus;
    std::array<QVariant, 3> strips;  // per lane; invalid where the lane holds none of its stations
    // The rows last made of this version, with the minutes they were made at: a row whose wait (or age) has not
    // moved is handed on as it stands, its values shared, so the models compare it in a step.
    struct Made {
      int minutes = -1;
      BoardRow row;
    };
    mutable std::array<std::optional<Made>, 3> tiles;
    mutable std::optional<Made> listRow;
  };
  const View& of(const Order& order);
  // Whether the view of this version of the order is made already.
  bool holds(const Order& order) const;
  // The history row's values of the order and the key it is paid together under.
  struct HistoryView {
    QVariantList values;
    QString paidKey;
  };
  const HistoryView& historyOf(const Order& order);
  // Forgets the orders not in `shown`.
  void keepOnly(const QList<Order>& shown);
  int size() const { return int(views_.size() + history_.size()); }

 private:
  struct Entry {
    Order order;  // the version the view was made of
    View view;
  };
  struct HistoryEntry {
    Order order;
    HistoryView view;
  };
  QHash<QString, Entry> views_;
  QHash<QString, HistoryEntry> history_;
};

// The tiles of the orders that have a station at one of the lane's stages, in the board's order; each tile shows
// those stations only.
std::vector<BoardRow> tileRows(const QList<Order>& orders, const orders::Lane& lane, const QDateTime& now);
std::vector<BoardRow> tileRows(const QList<Order>& orders, std::size_t lane, const QDateTime& now, OrderViews& views);
// One row per order with a station still to make or hand over.
std::vector<BoardRow> listRows(const QList<Order>& orders, const QDateTime& now);
std::vector<BoardRow> listRows(const QList<Order>& orders, const QDateTime& now, OrderViews& views);
// Every lane's tiles and the list layout's rows at once, each order's view looked up once: the same rows as
// `tileRows` for each lane and `listRows`.
struct BoardRows {
  std::array<std::vector<BoardRow>, 3> lanes;
  std::vector<BoardRow> list;
};
BoardRows boardRows(const QList<Order>& orders, const QDateTime& now, OrderViews& views);
// The entries of the listed orders, those paid together under their header.
std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency);
std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency, OrderViews& views);
// "Everyone" first (its key empty), then one chip per server.
QVariantList staffChips(const QList<Order>& orders, const std::optional<QString>& filter, const QString& currency);

}  // namespace tavrin::board
