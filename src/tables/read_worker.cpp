#include "tables/read_worker.h"

namespace tavrin {

namespace {

template <typename Read, typename Make>
Read readList(const QByteArray& body, Make make) {
  Read read;
  const std::optional<Json> decoded = jr::parse(std::string_view(body.constData(), std::size_t(body.size())));
  if (!decoded || !decoded->is_array()) {
    read.notAList = true;
    read.firstProblem = QStringLiteral("the answer is not a list");
    return read;
  }
  for (const Json& entry : *decoded) {
    if (!entry.is_object()) continue;
    try {
      make(read, entry);
    } catch (const std::exception& e) {
      if (read.unreadable++ == 0) read.firstProblem = QString::fromUtf8(e.what());
    }
  }
  return read;
}

}  // namespace

OrdersRead readOrdersOnWorker(QByteArray body) {
  return readList<OrdersRead>(body, [](OrdersRead& r, const Json& e) { r.orders.push_back(Order::fromJson(e)); });
}

TabsRead readTabsOnWorker(QByteArray body) {
  return readList<TabsRead>(body, [](TabsRead& r, const Json& e) { r.tabs.push_back(TableTab::fromJson(e)); });
}

}  // namespace tavrin
