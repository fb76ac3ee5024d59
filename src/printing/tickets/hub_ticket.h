#pragma once
// Asks the hub server on the shop's network to draw a kitchen ticket: the order, its station and the roll's width
// in columns go out as one POST to "/api/ticket"; the server answers with the finished printer bytes (Base64) or
// says that the station has nothing to print. The caller prints the bytes on the device's own roll unchanged, and
// prints its own ticket whenever no usable answer came.
//
// The request has a connection of its own (not the application's HTTP client, which routes device API calls), and
// three bounds so that a silent server delays the caller's own ticket by a few seconds at most: opening the
// request (connection included), the response, and the body, each 1.5 s. Every failure ends in (not answered, no
// bytes) and one warning in the device log; nothing is retried. An answer counts only as status 200 with a JSON
// object whose "ok" is the boolean true and whose "bytes", when present, is valid Base64 text.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "printing/tickets/ticket_device.h"
#include "core/platform/task_scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tavrin {

class Clock;
class DevLog;

struct HubDrawn {
  // The server answered with "ok" true.
  bool answered = false;
  // The decoded bytes; none when the station has nothing to print or no answer came.
  std::optional<QByteArray> bytes{};
};

class HubTicket : public QObject {
  Q_OBJECT

 public:
  struct Bounds {
    int openMs = 1500;      // opening the request, connection included, and writing it
    int responseMs = 1500;  // from the request written to the response's headers
    int bodyMs = 1500;      // from the headers to the end of the body
  };

  HubTicket(DevLog& log, const Clock& clock, const TicketDevice& device, Bounds bounds, QObject* parent = nullptr);
  HubTicket(DevLog& log, const Clock& clock, const TicketDevice& device, QObject* parent = nullptr)
      : HubTicket(log, clock, device, Bounds{}, parent) {}
  ~HubTicket() override;

  // Asks the hub server for the ticket of `order` at `station` for a roll `cols` characters wide. Never throws.
  QCoro::Task<HubDrawn> draw(Order order, int cols, QString station);

  // The order as the request sends it; `now` stands in for a missing creation time.
  static Json orderJson(const Order& order, const QDateTime& now);

 private:
  void warn(const QString& message, const QString& detail);
  // The asking itself, through the scope.
  QCoro::Task<HubDrawn> ask(Order order, int cols, QString station);

  DevLog& log_;
  const Clock& clock_;
  const TicketDevice& device_;
  Bounds bounds_;
  // Shared with the requests under way, which keep it (and so their replies) until they have ended.
  std::shared_ptr<QNetworkAccessManager> manager_;
  // Closed once this object is going away: a request still waiting ends without touching it.
  TaskScope scope_;
};

}  // namespace tavrin
