/*
 * Turns the register's current ticket into a two-level item model: groups on the outside, and each
 * group's lines in a model of its own. A refresh regroups the whole ticket, builds fresh rows with
 * their display text, and hands them to syncRows, which matches them to the held rows by key. Line
 * models are kept by group key between refreshes, so a group that stays on the ticket keeps the
 * same model object.
 */
#include "register/ticket_lines.h"

#include "core/domain/format.h"
#include "register/register_core.h"
#include "register/rules/ticket_rules.h"

namespace tavrin {

// --- the lines of a group ----------------------------------------------------------------------------------------

QVariant TicketLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const TicketLineRow& r = rows_[std::size_t(index.row())];
  switch (role) {
    case LineRole: return r.line;
    case NameRole: return r.name;
    case QtyRole: return r.qty;
    case OptionsRole: return r.options;
    case NoteRole: return r.note;
    case RemovedRole: return r.removed;
    case DescriptionRole: return r.description;
    case TotalRole: return r.total;
    case UnitRole: return r.unit;
    case TogoRole: return r.togo;
    default: return {};
  }
}

QHash<int, QByteArray> TicketLinesModel::roleNames() const {
  return {{LineRole, "line"},        {NameRole, "name"},   {QtyRole, "qty"},       {OptionsRole, "options"},
          {NoteRole, "note"},        {RemovedRole, "removed"}, {DescriptionRole, "description"},
          {TotalRole, "total"},      {UnitRole, "unit"},   {TogoRole, "togo"}};
}

void TicketLinesModel::set(std::vector<TicketLineRow> rows) {
  syncRows(rows_, std::move(rows), [](const TicketLineRow& r) { return r.id; });
}

// --- the groups --------------------------------------------------------------------------------------------------

QVariant TicketGroupsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const TicketGroupRow& r = rows_[std::size_t(index.row())];
  switch (role) {
    case KindRole: return r.kind;
    case TitleRole: return r.title;
    case SummaryRole: return r.summary;
    // Handed out as a plain QObject pointer; the model stays owned by this groups model, its
    // parent.
    case LinesRole: return QVariant::fromValue<QObject*>(r.lines);
    default: return {};
  }
}

QHash<int, QByteArray> TicketGroupsModel::roleNames() const {
  return {{KindRole, "kind"}, {TitleRole, "title"}, {SummaryRole, "summary"}, {LinesRole, "lines"}};
}

namespace {

// Here i is an index into the whole ticket, not into the group, so the row's line number still
// points at the right ticket line when groups split the list.
TicketLineRow rowOf(const RegisterCore& c, int i, const QString& currency) {
  const PosLine& l = c.lines[i];
  QStringList options;
  for (const ChosenOption& o : l.selections) {
    // The price follows the line's own serve mode, so one option can carry the plus sign eat-in
    // and lose it for takeaway.
    const double price = l.eatIn ? o.price : o.takeawayPrice;
    options.append(price > 0 ? QStringLiteral("+ ") + o.value : o.value);
  }
  const QString note = l.note.trimmed();
  TicketLineRow r;
  r.id = c.lineIds.value(i);
  r.line = i;
  r.name = l.item.name;
  r.qty = l.qty;
  r.options = options.join(QStringLiteral(", "));
  r.note = note.isEmpty() ? QString() : QStringLiteral("✎ ") + note;
  r.removed = l.removed;
  r.description = l.item.description.value_or(QString());
  r.total = format::money(l.unitPrice() * l.qty, currency);
  // Three at 2.50 give a total of 7.50 and a unit of 2.50; a single one leaves the unit empty, as
  // it would repeat the total.
  r.unit = l.qty > 1 ? format::money(l.unitPrice(), currency) : QString();
  // False at the counter even for a takeaway line; the mark only sets lines apart within a table's
  // round.
  r.togo = c.tableMode() && !l.eatIn;
  return r;
}

QString keyOf(const reg::LineGroup& g) {
  switch (g.kind) {
    case reg::LineGroup::Kind::flat: return QStringLiteral("flat");
    case reg::LineGroup::Kind::togo: return QStringLiteral("togo");
    case reg::LineGroup::Kind::seat: break;
  }
  return QStringLiteral("seat:") + QString::number(g.seat);
}

}  // namespace

void TicketGroupsModel::refresh(const RegisterCore& c) {
  const QString currency = c.currency();
  std::vector<TicketGroupRow> next;
  // Starts as every known group; those found below are struck off, leaving the ones that have
  // gone.
  QHash<QString, TicketLinesModel*> left = lines_;
  for (const reg::LineGroup& g : reg::groupLines(c.lines, c.tableMode())) {
    TicketGroupRow row;
    row.key = keyOf(g);
    row.kind = g.kind == reg::LineGroup::Kind::flat   ? QStringLiteral("flat")
               : g.kind == reg::LineGroup::Kind::togo ? QStringLiteral("togo")
                                                      : QStringLiteral("seat");
    row.title = g.title();
    row.summary = QString::number(g.qty) + QStringLiteral(" · ") + format::money(g.sum, currency);
    // This reference into the hash is last used before the next pass, whose lookup may insert and
    // move entries.
    TicketLinesModel*& lines = lines_[row.key];
    if (!lines) lines = new TicketLinesModel(this);
    left.remove(row.key);
    std::vector<TicketLineRow> rows;
    rows.reserve(std::size_t(g.lines.size()));
    for (int i : g.lines) rows.push_back(rowOf(c, i, currency));
    lines->set(std::move(rows));
    row.lines = lines;
    next.push_back(std::move(row));
  }
  // Runs before the departed models are released, so the group rows no longer point at them by
  // then.
  syncRows(rows_, std::move(next), [](const TicketGroupRow& r) { return r.key; });
  // A group that left lets its lines go once its delegate has.
  for (auto it = left.cbegin(); it != left.cend(); ++it) {
    // The loop walks the copy, so removing from the member hash leaves its iterator valid.
    lines_.remove(it.key());
    it.value()->deleteLater();
  }
}

}  // namespace tavrin
