#include "roles/terminal/report/report_reading.h"

#include "core/domain/day_adder.h"
#include "core/storage/local_store.h"

namespace tavrin::report {

namespace {

QString refOf(const Json& row) {
  const QString ref = row.is_object() ? jr::textOr(row, {"ref"}) : QString();
  return ref.isEmpty() ? QStringLiteral("(no reference)") : ref;
}

}  // namespace

SalesRead readSales(const QString& path, std::int64_t fromMs, std::int64_t toMs) {
  SalesRead out;
  std::vector<std::string> texts;
  try {
    texts = LocalStore::readSaleTexts(path, fromMs, toMs);
  } catch (const std::exception& e) {
    out.failure = QStringLiteral("This till's book could not be read: ") + QString::fromUtf8(e.what());
    return out;
  }
  for (const std::string& text : texts) {
    std::optional<Json> row = jr::parse(text);
    // A stored text that is not a map is no sale (the store leaves it out the same way).
    if (!row || !row->is_object()) continue;
    if (const auto fault = saleRowFault(*row)) {
      out.leftOut << refOf(*row) + QStringLiteral(": ") + *fault;
      continue;
    }
    out.sales.push_back(std::move(*row));
  }
  return out;
}

QList<Order> rungOrders(const std::vector<Json>& journal, const QString& currency, const MenuPrices& prices) {
  const PriceOf priceOf = [&prices](const QString& name) { return prices.priceOf(name); };
  QList<Order> orders;
  orders.reserve(qsizetype(journal.size()));
  for (const Json& entry : journal)
    if (auto order = roundToOrder(entry, currency, priceOf)) orders.append(std::move(*order));
  return orders;
}

AddedUp addUp(Json sales, const QDateTime& day, int dayStartsAt, const QList<Order>& rung) {
  AddedUp out;
  try {
    out.map = addUpDay(sales, day, dayStartsAt, rung);
    return out;
  } catch (const JsonError&) {
    // Some row the check let through: each is tried on its own, and only those refused are left out.
  }
  Json kept = Json::array();
  for (Json& row : sales) {
    try {
      (void)addUpDay(Json::array({row}), day, dayStartsAt);
      kept.push_back(std::move(row));
    } catch (const std::exception& e) {
      out.leftOut << refOf(row) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
  }
  out.map = addUpDay(kept, day, dayStartsAt, rung);
  return out;
}

}  // namespace tavrin::report
