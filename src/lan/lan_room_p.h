#pragma once
// The room's private records, shared by the files that make up the room.

#include "lan/lan_room.h"

#include <QSet>
#include <QTimer>

#include <deque>
#include <memory>

namespace tavrin::lan {

// Timers are let go with deleteLater: one may be the sender of the signal that is running.
struct LaterDelete {
  void operator()(QObject* object) const {
    if (!object) return;
    object->disconnect();
    object->deleteLater();
  }
};
using TimerPtr = std::unique_ptr<QTimer, LaterDelete>;

struct LanRoom::Link {
  QWebSocket* socket = nullptr;
  QString address;
  QString nonce;
  std::int64_t nonceExpiresMs = 0;
  QDateTime since;
  std::int64_t sinceMs = 0;
  QString name, role, station, id;
  bool spoke = false;
  bool proved = false;
  bool nonceSpent = false;
  QString menuVersion;
  std::optional<QString> closeReason;
  TimerPtr muteTimer;
  bool pongDue = false;
  bool waiting = false;      // an order of this link is being written down
  // Messages that came while it was, or past the link's share of a turn, in the order they came (as UTF-8: half
  // the room of a QString).
  std::deque<QByteArray> held;
  int handled = 0;           // frames handled in this turn
  QSet<QString> logged;      // the kinds of bad input already logged for this link
  bool ordersOwed = false;   // the newest order list has not gone out to it yet
};

// The order list being written out: where each entry comes from, how far the writing has come, and the text so far.
struct LanRoom::ListMaking {
  struct Place {
    std::shared_ptr<Json> published;  // null for a taken order
    std::size_t taken = 0;            // its index in the taken orders
  };
  std::vector<Place> places;
  std::size_t next = 0;
  std::string text;
};

struct LanRoom::Head {
  TimerPtr timer;
  QString address;
};

// Turned-away connections of one address and reason, told at most once a minute.
struct LanRoom::TurnedAway {
  std::int64_t toldAtMs = 0;
  int since = 0;  // turned away since it was last told
};

}  // namespace tavrin::lan
