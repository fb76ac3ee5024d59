#pragma once
// The live room map's rules as plain functions: the card machine's box, the room as the cloud's answer tells it,
// an order's arrival key and short number, where each box, chip and link stands in a drawing W wide and H high, and
// where a pulse stands (and how faded it is) so many milliseconds after it started. The painter and the map's state
// draw and count from these alone.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "feed/feed_core.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrin::live_map {

// The link a pulse runs along.
enum Path { kArrival = 0, kPassedOn = 1, kPaid = 2, kCloud = 3 };

struct Pulse {
  int path = kArrival;
  qint64 startAtMs = 0;
  QString caption;
  bool operator==(const Pulse&) const = default;
};

struct CardMachine {
  QString title;
  QString subtitle;
};
CardMachine cardMachine(const QStringList& tenders, const QString& terminalId);

// The screens the cloud's room answer names (hubs left out); none when the answer is not an object.
std::optional<QList<RoomScreen>> roomFromAnswer(const Json& answer);

// The client order id, else the id, else the order number.
QString arrivalKey(const Order& order);
// The part of the order number after its last "-".
QString shortNum(const QString& orderNumber);
// "#42 Kiosk 1": the short number and the device name (the source without one).
QString arrivalCaption(const Order& order);

struct Boxes {
  QRectF hub;
  QRectF card;
  QRectF cloud;
};
Boxes boxes(double w, double h);
// The kiosk column's chips, top to bottom.
std::vector<QRectF> kioskChips(int n, double w, double h);
// The screen row's chips, left to right.
std::vector<QRectF> screenChips(int n, double w, double h);

// The link of a path: from its start to its end. The arrival starts at the first live kiosk's chip when there is one.
QLineF pathLine(int path, double w, double h, const std::optional<QRectF>& firstLiveKiosk);

struct PulseAt {
  QPointF at;
  double fade = 1;
  bool caption = false;
};
// Where a pulse stands `ageMs` after it started; none before it starts and after 2000 ms.
std::optional<PulseAt> pulseAt(const QLineF& link, qint64 ageMs);
// Pulses live 2000 ms.
inline constexpr qint64 kPulseLifeMs = 2000;

// How strongly a chip flashes `ageMs` after it joined or dropped (1 at once, 0 from 4000 ms on).
double flashStrength(std::optional<qint64> ageMs);

// "12:05 dropped".
QString droppedLabel(const QDateTime& lost);

}  // namespace tavrin::live_map
