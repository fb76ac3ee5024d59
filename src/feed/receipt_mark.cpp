/*
 * Builds the note that a receipt was printed and sends it at once or drops it. markReceiptPrinted
 * has the message made first, so a call with nothing to mark never touches the link.
 */
#include "feed/receipt_mark.h"

#include "lan/lan_session.h"
#include "lan/master_client.h"

namespace tavrin {

namespace receipt_mark {

std::optional<Json> message(const QStringList& orderIds, bool reprint, const QString& saleRef, const QDateTime& now) {
  QStringList ids;
  for (const QString& id : orderIds)
    if (!id.trimmed().isEmpty()) ids << id.trimmed();
  const QString sale = saleRef.trimmed();
  // Ids and reference are already trimmed here, so blanks alone count as nothing.
  if (sale.isEmpty() && ids.isEmpty()) return std::nullopt;
  Json m = Json::object();
  m["type"] = "receiptPrinted";
  if (!sale.isEmpty()) m["saleRef"] = jr::ss(sale);
  // An empty list is left out altogether, not sent as an empty array.
  if (!ids.isEmpty()) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(jr::ss(id));
    m["orderIds"] = std::move(list);
  }
  m["reprint"] = reprint;
  // The text carries no zone or offset; it is the clock time of `now` as given.
  m["at"] = jr::ss(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  return m;
}

}  // namespace receipt_mark

void markReceiptPrinted(lan::LanRegistry& registry, const QDateTime& now, const QStringList& orderIds, bool reprint,
                        const QString& saleRef) {
  const std::optional<Json> m = receipt_mark::message(orderIds, reprint, saleRef, now);
  if (!m) return;
  lan::MasterClient* client = registry.currentClient();
  if (!client || !client->isOpen()) return;
  client->send(*m);
}

}  // namespace tavrin
