#include "tables/read_worker.h"

#include "core/domain/json_list.h"

namespace tavrin {

namespace {

// Each entry is read as soon as it is decoded, and dropped: a busy day's list never stands decoded whole.
template <typename Read, typename Make>
Read readList(const QByteArray& body, Make make) {
  Read read;
  const jr::ListParsed parsed =
      jr::readList(std::string_view(body.constData(), std::size_t(body.size())), [&](Json&& entry) {
        if (!entry.is_object()) return;
        try {
          make(read, entry);
        } catch (const std::exception& e) {
          if (read.unreadable++ == 0) read.firstProblem = QString::fromUtf8(e.what());
        }
      });
  if (parsed.refusal != jr::Refusal::none || !parsed.list) {
    read = Read{};
    read.notAList = true;
    read.firstProblem = QStringLiteral("the answer is not a list");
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
