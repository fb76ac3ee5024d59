// What the Orders tab's lists show.
#include "roles/terminal/board/board_view.h"

#include "core/domain/format.h"

#include <QColor>
#include <QVariantMap>

namespace tavrin::board {

namespace {

QColor colour(orders::Argb argb) { return QColor::fromRgba(argb); }

// What one tap does to the order: whether it moves, the button's word and whether it is green.
struct AdvanceView {
  bool can = false;
  QString label;
  bool green = false;
};

AdvanceView advanceOf(const QList<StationRow>& rows) {
  const auto target = orders::advanceTarget(rows);
  if (!target) return {};
  return {true, orders::advanceLabel(*target), orders::advanceIsGreen(*target)};
}

QVariantList linesOf(const Order& order) {
  QVariantList lines;
  lines.reserve(order.items.size());
  for (const OrderItem& item : order.items) {
    QStringList notes;
    for (const QString& n : item.notes()) notes << QStringLiteral("✎ ") + n;
    lines.push_back(QVariantMap{{QStringLiteral("qty"), QString::number(item.quantity) + QStringLiteral("×")},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("detail"), orders::lineDetail(item)},
                                {QStringLiteral("notes"), notes.join(QLatin1Char('\n'))}});
  }
  return lines;
}

QVariantList stripsOf(const QList<StationRow>& rows) {
  QVariantList strips;
  for (const StationRow& r : rows) {
    const orders::Stage stage = orders::stationStage(r.status);
    strips.push_back(QVariantMap{
        {QStringLiteral("name"), r.station.toUpper()},
        {QStringLiteral("colour"), colour(orders::stationColor(r.station))},
        {QStringLiteral("stageColour"), colour(stage.colour)},
        {QStringLiteral("word"), stage.word},
        {QStringLiteral("done"), r.status == QLatin1String("ready") || r.status == QLatin1String("delivered")}});
  }
  return strips;
}

QString hhmmOrDash(const std::optional<QDateTime>& t) {
  return t && t->isValid() ? format::hhmm(t->toLocalTime()) : QStringLiteral("—");
}

BoardRow orderRow(const Order& o, bool inGroup, bool last) {
  const auto chip = orders::statusUi(o.status);
  return BoardRow{QStringLiteral("o:") + o.id,
                  {QStringLiteral("order"), o.id, hhmmOrDash(o.createdAt), QStringLiteral("#") + o.shortRef(),
                   orders::orderTypeLabel(o), orders::historyDetail(o), chip.has_value(),
                   chip ? chip->label.toUpper() : QString(), chip ? colour(chip->colour) : QColor(),
                   format::money(o.total, o.currency), inGroup, last, QString(), QString()}};
}

}  // namespace

const QByteArrayList& tileRoles() {
  static const QByteArrayList roles{"orderId",  "ref",       "wait",       "hot",        "border",    "fill",
                                    "heatText", "heatWidth", "typeLabel",  "items",      "note",      "allergens",
                                    "lines",    "strips",    "stamps",     "canAdvance", "advanceLabel",
                                    "advanceGreen"};
  return roles;
}

const QByteArrayList& listRoles() {
  static const QByteArrayList roles{"orderId",    "ref",  "line",       "statusLine",   "statusColour",
                                    "late",       "canAdvance", "advanceLabel", "advanceGreen"};
  return roles;
}

const QByteArrayList& historyRoles() {
  static const QByteArrayList roles{"kind",      "orderId", "time",     "ref",     "typeLabel", "detail",  "hasChip",
                                    "chipLabel", "chipColour", "total", "inGroup", "groupEnd",  "groupTitle",
                                    "groupSum"};
  return roles;
}

std::vector<BoardRow> tileRows(const QList<Order>& list, const orders::Lane& lane, const QDateTime& now) {
  std::vector<BoardRow> rows;
  for (const Order& o : list) {
    const QList<StationRow> stations = kitchen_summary::stationRows(o);
    const QList<StationRow> here = orders::laneRows(stations, lane);
    if (here.isEmpty()) continue;
    const orders::Heat heat = orders::heat(o, now);
    const AdvanceView advance = advanceOf(stations);
    rows.push_back(BoardRow{
        o.id,
        {o.id, QStringLiteral("#") + o.shortRef(), orders::waitLabel(o, now), heat.hot(), colour(heat.border),
         colour(heat.fill), colour(heat.text), heat.width, orders::orderTypeLabel(o), orders::tileItems(o),
         orders::tileNote(o), o.hasAllergens(), linesOf(o), stripsOf(here), orders::stamps(o), advance.can,
         advance.label, advance.green}});
  }
  return rows;
}

std::vector<BoardRow> listRows(const QList<Order>& list, const QDateTime& now) {
  std::vector<BoardRow> rows;
  for (const Order& o : list) {
    const QList<StationRow> stations = kitchen_summary::stationRows(o);
    if (!orders::waitingAnywhere(stations)) continue;
    const auto age = orders::rowAge(o, now);
    const bool late = orders::rowLate(age);
    QString status = orders::rowStatusWord(o.status);
    if (age) status += QStringLiteral("  ·  ") + orders::ageLabel(*age);
    const AdvanceView advance = advanceOf(stations);
    rows.push_back(BoardRow{o.id,
                            {o.id, QStringLiteral("#") + o.shortRef(), orders::rowLine(o), status,
                             colour(orders::rowStatusColour(o.status, late)), late, advance.can, advance.label,
                             advance.green}});
  }
  return rows;
}

std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency) {
  std::vector<BoardRow> rows;
  rows.reserve(std::size_t(listed.size()));
  for (const QList<Order>& entry : orders::paidTogether(listed)) {
    if (entry.size() == 1) {
      rows.push_back(orderRow(entry.front(), false, false));
      continue;
    }
    double sum = 0;
    for (const Order& o : entry) sum += o.total;
    BoardRow header{QStringLiteral("g:") + orders::paidKey(entry.front()),
                    {QStringLiteral("group"), entry.front().id, QString(), QString(), QString(), QString(), false,
                     QString(), QColor(), QString(), true, false, orders::paidTogetherTitle(entry),
                     QString::number(entry.size()) + QStringLiteral(" orders · ") + format::money(sum, currency)}};
    rows.push_back(std::move(header));
    for (qsizetype i = 0; i < entry.size(); ++i) rows.push_back(orderRow(entry[i], true, i == entry.size() - 1));
  }
  return rows;
}

QVariantList staffChips(const QList<Order>& list, const std::optional<QString>& filter, const QString& currency) {
  QVariantList chips;
  double all = 0;
  for (const Order& o : list) all += o.total;
  auto chip = [&](const QString& key, const QString& name, int count, double total, bool selected) {
    chips.push_back(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("sums"), QString::number(count) + QStringLiteral(" · ") +
                                                             format::money(total, currency)},
                                {QStringLiteral("selected"), selected}});
  };
  chip(QString(), QStringLiteral("Everyone"), int(list.size()), all, !filter);
  for (const orders::ServerTotal& t : orders::serverTotals(list)) chip(t.key, t.key, t.count, t.total, filter == t.key);
  return chips;
}

}  // namespace tavrin::board
