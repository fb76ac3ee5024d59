#pragma once
// Signage's rules without a screen or a network: the call this screen holds as the server names it, the advert
// slides worked out from the screen's settings, the menu and the brand, each slide's time on screen, the picture of
// a held call, and what a bootstrap and a board answer give.

#include "core/domain/brand.h"
#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "session/device_fields.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrin {

// The call this screen holds, as the server names it (never changed here).
struct HeldCall {
  QString orderNumber;
  QString status;
  bool ready = false;
  std::optional<QDateTime> readyAt;  // local time
  QStringList itemIds;

  // From the board's "mine" object; a field of the wrong kind counts as absent.
  static HeldCall fromJson(const Json& m);

  // Number and status ("" without a number): two calls with equal signatures are the same call in the same state.
  QString signature() const;
  // The part of the number after its last hyphen (the whole number without one).
  QString callNumber() const;
  // Ready, with a known ready time fewer than `seconds` whole seconds before `now`.
  bool blinking(int seconds, const QDateTime& now) const;
};

// One advert slide: its picture, the menu item it advertises (none for a plain picture) and its time on screen.
struct AdvertSlide {
  QString url;
  std::optional<MenuItem> item;
  int dwellSeconds = 8;

  // What tells two slides apart on screen: the picture, "|" and the item's id (nothing after "|" without one).
  QString key() const;
};

namespace signage_rules {

inline constexpr int kMinDwell = 2;
inline constexpr int kMaxDwell = 120;
inline constexpr int kMaxMenuSlides = 12;
inline constexpr int kMaxSeenCalls = 400;

// A number of seconds limited to 2..120.
int clampDwell(std::int64_t seconds);
// The time on screen of configured slide `index`: its own seconds when it has them, else the default, both
// limited to 2..120.
int dwellFor(const std::vector<SignageSlide>& slides, int index, int defaultSeconds);

// The first item with that id, or none.
const MenuItem* itemById(const std::vector<MenuItem>& items, const QString& id);

// The advert slides: the configured ones that can be shown, else up to 12 menu pictures (featured first), else up
// to 12 of the brand's hero pictures; none when there is nothing to show.
std::vector<AdvertSlide> advertSlides(const std::vector<SignageSlide>& slides, const std::vector<MenuItem>& items,
                                      const Brand& brand, int defaultSeconds);

// The held call's picture: the first of its items found on the menu with a picture. None and "" otherwise.
struct HeldPicture {
  const MenuItem* item = nullptr;
  QString image;
};
HeldPicture heldPicture(const std::optional<HeldCall>& call, const std::vector<MenuItem>& items);

// What a bootstrap gives: the branch's name and currency when present, and the menu's items that are on sale here,
// in the answer's order. Throws JsonError for an item the menu reader refuses.
struct BootstrapView {
  std::optional<QString> branchName;
  std::optional<QString> currency;
  std::vector<MenuItem> items;
};
BootstrapView readBootstrap(const Json& bootstrap);
// The bootstrap as this screen keeps it: without the staff roster (PIN hashes) and the branch key, which it never
// reads.
Json keptBootstrap(Json bootstrap);

// What a board answer changes. Each number is taken (its whole part) when it is a number in range; a value of the
// wrong kind or out of range keeps the last one; "waiting" absent is 0.
struct BoardNumbers {
  int blinkSeconds = 60;
  int waiting = 0;
  int slot = 0;
  int slotCount = 1;
};
struct BoardView {
  std::optional<HeldCall> mine;
  bool mineRead = true;  // false: "mine" was neither a call nor null nor absent, and the last call stays
  BoardNumbers numbers;
};
BoardView readBoard(const Json& answer, const BoardNumbers& last);

}  // namespace signage_rules
}  // namespace tavrin
