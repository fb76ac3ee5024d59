#pragma once
// The table store's own event stream from the device API: every event that concerns the tables (a table's
// change, a payment, an order's) asks for one read of the tables after a short quiet time. The stream is opened
// again after it ended or failed; a refused stream is not (the tables are then read every tick).

#include "core/domain/json.h"
#include "tables/tables_context.h"

#include <QObject>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrin {

class HttpStream;
class NetworkHttpClient;

class TablesEvents : public TablesPart {
  Q_OBJECT

 public:
  // `touched` runs once the events that concern the tables have been quiet for a moment.
  TablesEvents(TablesContext& context, std::function<void()> touched);
  ~TablesEvents() override;

  // Opens the stream (a stream already open is left to end).
  void connectStream();
  // Stops the timers and the stream; nothing opens it again.
  void dispose();

 private:
  QCoro::Task<> run(std::uint64_t generation);
  void again(int delayMs, std::uint64_t generation);
  static bool touchesTables(const Json& event);

  std::function<void()> touched_;
  HttpStream* stream_ = nullptr;  // owned by the reading coroutine
  std::unique_ptr<NetworkHttpClient> plainClient_;
  std::uint64_t generation_ = 0;
  QTimer debounce_;
  QTimer again_;
};

}  // namespace tavrin
