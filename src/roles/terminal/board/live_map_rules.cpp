// The live room map's rules.
#include "roles/terminal/board/live_map_rules.h"

#include <algorithm>

namespace tavrin::live_map {

// Works out labels, rectangles, lines and strengths from plain values and keeps no state, so equal
// inputs always give equal results. `boxes` is the anchor of the drawing: `pathLine` takes the
// ends of its links from it, and `pulseAt` then moves a point along such a line by its age. Places
// scale with the width and height, while boxes and chips keep a fixed height. `roomFromAnswer`
// stands apart and turns the cloud's JSON into a list of screens.
CardMachine cardMachine(const QStringList& tenders, const QString& terminalId) {
  auto has = [&](const char* t) {
    return std::any_of(tenders.begin(), tenders.end(),
                       [t](const QString& s) { return s.trimmed().compare(QLatin1String(t), Qt::CaseInsensitive) == 0; });
  };
  if (has("zettle")) return {QStringLiteral("Zettle"), QStringLiteral("card reader")};
  if (terminalId.trimmed().isEmpty() && !has("dojo"))
    return {QStringLiteral("Card machine"), QStringLiteral("the shop's own")};
  return {QStringLiteral("Dojo"), QStringLiteral("card machines")};
}

namespace {

// A missing key and a value of another type both give the fallback, but an empty string that is
// present is returned as it stands.
QString textOr(const Json& m, const char* key, const QString& fallback) {
  const auto it = m.find(key);
  if (it == m.end() || !it->is_string()) return fallback;
  return QString::fromStdString(it->get<std::string>());
}

// Only a JSON true counts; a number or the text "true" reads as false.
bool truthy(const Json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::optional<QList<RoomScreen>> roomFromAnswer(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  // These point into `answer`, so the entries are copied out before the function returns.
  std::vector<const Json*> picked;
  const auto attached = answer.find("attached");
  if (truthy(answer, "roomFresh") && attached != answer.end() && attached->is_array())
    for (const Json& a : *attached)
      if (a.is_object()) picked.push_back(&a);
  // The device list also serves when the fresh attached list holds no objects. An attached list of
  // hubs alone still counts as picked, so it gives an empty room and no fallback.
  if (picked.empty()) {
    const auto devices = answer.find("devices");
    if (devices != answer.end() && devices->is_array())
      for (const Json& d : *devices)
        if (d.is_object() && truthy(d, "online") && textOr(d, "role", QString()) != QLatin1String("hub"))
          picked.push_back(&d);
  }
  QList<RoomScreen> room;
  for (const Json* s : picked) {
    const QString role = textOr(*s, "role", QStringLiteral("kiosk"));
    if (role == QLatin1String("hub")) continue;
    room.push_back(RoomScreen{textOr(*s, "name", QString()), role, textOr(*s, "host", QString())});
  }
  // An object with neither list gives an empty room, which is not the same as none: the caller
  // replaces its list with it.
  return room;
}

QString arrivalKey(const Order& order) {
  if (order.clientOrderId && !order.clientOrderId->isEmpty()) return *order.clientOrderId;
  if (!order.id.isEmpty()) return order.id;
  return order.orderNumber;
}

QString shortNum(const QString& orderNumber) {
  // "A-12-42" gives "42", and a number without a dash is returned whole.
  const qsizetype dash = orderNumber.lastIndexOf(QLatin1Char('-'));
  return dash < 0 ? orderNumber : orderNumber.mid(dash + 1);
}

QString arrivalCaption(const Order& order) {
  const QString from = order.deviceName && !order.deviceName->isEmpty() ? *order.deviceName : order.source;
  return QStringLiteral("#") + shortNum(order.orderNumber) + QLatin1Char(' ') + from;
}

Boxes boxes(double w, double h) {
  // At 1000 by 600 the hub spans x 380 to 620 and y 204 to 300.
  return {QRectF(QPointF(0.38 * w, 0.34 * h), QPointF(0.62 * w, 0.34 * h + 96)),
          QRectF(QPointF(0.77 * w, 0.10 * h), QPointF(0.96 * w, 0.10 * h + 68)),
          QRectF(QPointF(0.77 * w, 0.68 * h), QPointF(0.96 * w, 0.68 * h + 68))};
}

std::vector<QRectF> kioskChips(int n, double w, double h) {
  std::vector<QRectF> out;
  if (n <= 0) return out;
  // Chips are 30 high with gaps of 7, hence the step of 37 below. Three take 90 + 14 = 104, so at
  // a height of 600 they start at 248, 285 and 322.
  const double column = 30.0 * n + 7.0 * (n - 1);
  for (int i = 0; i < n; ++i) {
    const double top = (h - column) / 2 + 37.0 * i;
    out.emplace_back(QPointF(0.03 * w, top), QPointF(0.24 * w, top + 30));
  }
  return out;
}

std::vector<QRectF> screenChips(int n, double w, double h) {
  std::vector<QRectF> out;
  if (n <= 0) return out;
  // Each slot includes a gap of 7. At a width of 1000 four chips get slots of 155 and are 148
  // wide.
  const double slot = 0.62 * w / n;
  for (int j = 0; j < n; ++j) {
    const double left = 0.19 * w + j * slot;
    out.emplace_back(QPointF(left, 0.84 * h), QPointF(left + slot - 7, 0.84 * h + 30));
  }
  return out;
}

QLineF pathLine(int path, double w, double h, const std::optional<QRectF>& firstLiveKiosk) {
  const Boxes b = boxes(w, h);
  const QPointF hubLeft(b.hub.left(), b.hub.center().y());
  switch (path) {
    case kArrival:
      return QLineF(firstLiveKiosk ? QPointF(firstLiveKiosk->right(), firstLiveKiosk->center().y())
                                   : QPointF(0.24 * w, 0.5 * h),
                    hubLeft);
    case kPassedOn:
      return QLineF(QPointF(b.hub.center().x(), b.hub.bottom()), QPointF(0.5 * w, 0.84 * h));
    case kPaid:
      return QLineF(b.hub.topRight(), QPointF(b.card.left(), b.card.center().y()));
    default:
      return QLineF(QPointF(b.hub.right(), b.hub.center().y()), QPointF(b.cloud.left(), b.cloud.center().y()));
  }
}

std::optional<PulseAt> pulseAt(const QLineF& link, qint64 ageMs) {
  if (ageMs < 0 || ageMs > kPulseLifeMs) return std::nullopt;
  // The pulse travels for 900 ms and then fades at the end of the link for 1100 ms. At 450 ms it
  // is halfway and at full strength; at 1450 ms it has arrived and stands at 0.5. The caption
  // shows only on the way.
  const double p = std::clamp(double(ageMs) / 900.0, 0.0, 1.0);
  const double f = std::clamp(1.0 - (double(ageMs) - 900.0) / 1100.0, 0.0, 1.0);
  return PulseAt{link.pointAt(p), f, p < 1.0};
}

double flashStrength(std::optional<qint64> ageMs) {
  if (!ageMs) return 0;
  // An age of 1000 ms gives 0.75, and a negative age is held at 1.
  return std::clamp(1.0 - double(*ageMs) / 4000.0, 0.0, 1.0);
}

QString droppedLabel(const QDateTime& lost) { return lost.toString(QStringLiteral("HH:mm")) + QStringLiteral(" dropped"); }

}  // namespace tavrin::live_map
