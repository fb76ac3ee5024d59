#pragma once
// The few values of the device session that the ticket code reads, behind a small interface so that the ticket
// code builds and is tested on its own: the device API's read base (ticket designs come from there), the hub
// server on the shop's network (which can draw kitchen tickets) and the width of the device's own print head.
// The device session provides them; tests hand in fixed values.

#include <QString>

#include <functional>
#include <optional>

namespace tavrin {

// The hub server's host and port as the cloud last named them.
struct HubServerAddress {
  QString host;
  int port = 8790;
  bool operator==(const HubServerAddress&) const = default;
};

class TicketDevice {
 public:
  virtual ~TicketDevice() = default;
  // The base address of device API reads, without a trailing slash.
  virtual QString apiBase() const = 0;
  // The hub server, or none while no hub server is known (no host, or an empty one).
  virtual std::optional<HubServerAddress> hubServer() const = 0;
  // The own roll's width in dots; callers choose the columns (32 or 48) and a row's centring width from it.
  virtual int ownHeadDots() const = 0;
};

// Fixed values (tests, benchmarks).
class FixedTicketDevice : public TicketDevice {
 public:
  QString base;
  std::optional<HubServerAddress> hub;
  int headDots = 384;

  QString apiBase() const override { return base; }
  std::optional<HubServerAddress> hubServer() const override { return hub; }
  int ownHeadDots() const override { return headDots; }
};

// Values read through callbacks each time they are asked for, so that they follow whatever holds them.
class FunctionTicketDevice : public TicketDevice {
 public:
  std::function<QString()> base;
  std::function<std::optional<HubServerAddress>()> hub;
  std::function<int()> headDots;

  QString apiBase() const override { return base ? base() : QString(); }
  std::optional<HubServerAddress> hubServer() const override { return hub ? hub() : std::nullopt; }
  int ownHeadDots() const override { return headDots ? headDots() : 384; }
};

}  // namespace tavrin
