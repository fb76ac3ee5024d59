/*
 * Keeps the shop's Dojo settings as one JSON object in the store, read afresh for each question.
 * Choosing a terminal, clearing it and noting a sale all go through the same read, merge and
 * write, so a change to one field leaves the others as they were. Noting a sale also compares the
 * account's merchant id with the one on the receipt, until a comparison for that id has given a
 * real answer.
 */
#include "solin/local/dojo_shop.h"

#include "core/platform/dev_log.h"
#include "solin/local/dojo_rules.h"
#include "solin/local/shop_db.h"

namespace tavrin {

namespace {

QString textField(const Json& record, std::string_view key) {
  const Json* v = jr::field(record, key);
  return v && v->is_string() ? jr::textOf(*v) : QString();
}

std::string utcIso(const QDateTime& at) {
  return at.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

ShopDojoRecord::ShopDojoRecord(std::shared_ptr<ShopDb> db, DevLog* log) : db_(std::move(db)), log_(log) {}

Json ShopDojoRecord::record() {
  Json r = db_->metaJson(QString::fromLatin1(kMetaKey));
  // A missing or malformed record reads as an empty object, so lookups and merges need no check of
  // their own.
  return r.is_object() ? r : Json::object();
}

void ShopDojoRecord::set(const Json& fields) {
  Json r = record();
  for (const auto& [key, value] : fields.items()) r[key] = value;
  db_->setMetaJson(QString::fromLatin1(kMetaKey), r);
}

QString ShopDojoRecord::terminalId() { return textField(record(), "terminalId"); }

QString ShopDojoRecord::terminalApiId() { return textField(record(), "terminalApiId"); }

void ShopDojoRecord::chooseTerminal(const QString& terminalId, const QString& terminalApiId) {
  set(Json{{"terminalId", jr::ss(terminalId.trimmed())}, {"terminalApiId", jr::ss(terminalApiId.trimmed())}});
}

// The fields are emptied, not removed, because set puts values over the record and cannot drop a
// key.
void ShopDojoRecord::clearTerminal() { set(Json{{"terminalId", ""}, {"terminalApiId", ""}}); }

Json ShopDojoRecord::midCheckDetail() {
  const Json r = record();
  const Json* check = jr::field(r, "midCheck");
  return check && check->is_object() ? *check : Json::object();
}

void ShopDojoRecord::noteCapturedSale(std::optional<QString> accountMid, QDateTime at, Json receipt) {
  Json change{{"lastPaymentAt", utcIso(at)}};
  const QString mid = dojo::digitsOf(accountMid.value_or(QString()));
  const Json earlier = midCheckDetail();
  const QString result = textField(earlier, "result");
  const bool conclusive = !result.isEmpty() && result != QLatin1String("notFound") &&
                          textField(earlier, "accountMid") == mid;
  // "notFound", or a result for another account id, does not settle the question, so the next sale
  // checks again. After "differs" for the same id, later sales just move lastPaymentAt.
  if (!conclusive) {
    const std::optional<QString> onReceipt = dojo::midOnReceipt(receipt);
    const QString now = dojo::compareMid(mid, onReceipt);
    change["midCheck"] = Json{{"result", jr::ss(now)},
                              {"accountMid", jr::ss(mid)},
                              {"receiptMid", jr::ss(onReceipt.value_or(QString()))},
                              {"at", utcIso(at)}};
    if (log_)
      log_->add(QStringLiteral("solin"), QStringLiteral("the merchant id on the card receipt was checked"), now,
                now == QLatin1String("differs") ? LogLevel::warn : LogLevel::info);
  }
  set(change);
}

}  // namespace tavrin
