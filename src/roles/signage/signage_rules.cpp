/*
 * Holds the signage screen's decisions as functions of their arguments, with no state kept between
 * calls. readBootstrap turns the bootstrap into a branch name, a currency and the dishes on offer,
 * and readBoard turns a board answer into the held call and the board's numbers. advertSlides and
 * heldPicture then choose pictures from those dishes. Unusable fields are mostly skipped or
 * replaced by earlier values, but a bootstrap that is not an object throws.
 */
#include "roles/signage/signage_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

bool isJsonTrue(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }
bool isJsonFalse(const Json* v) { return v && v->is_boolean() && !v->get<bool>(); }

QString trimmed(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

// A whole number from a JSON number within [lo, hi]; none for any other value (absent, null, text, NaN, out of
// range).
std::optional<int> wholeIn(const Json* v, std::int64_t lo, std::int64_t hi) {
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  const std::int64_t whole = jr::clampToInt64(d);
  if (whole < lo || whole > hi) return std::nullopt;
  // The cast relies on the callers' upper limits, the largest being 1,000,000, fitting an int.
  return int(whole);
}

}  // namespace

// Reads each field on its own, so one of the wrong shape is left out without losing the rest. An
// object or array in place of the order number or status leaves that text unset, and ready needs a
// real JSON true, not the text "true".
HeldCall HeldCall::fromJson(const Json& m) {
  HeldCall c;
  if (const Json* v = jr::field(m, "orderNumber"); v && !v->is_object() && !v->is_array()) c.orderNumber = jr::textOf(*v);
  if (const Json* v = jr::field(m, "status"); v && !v->is_object() && !v->is_array()) c.status = jr::textOf(*v);
  c.ready = isJsonTrue(jr::field(m, "ready"));
  if (const std::optional<QDateTime> at = jr::time(m, {"readyAt"})) c.readyAt = at->toLocalTime();
  if (const Json* ids = jr::field(m, "itemIds"); ids && ids->is_array())
    for (const Json& id : *ids)
      if (!id.is_null() && !id.is_object() && !id.is_array()) c.itemIds << jr::textOf(id);
  return c;
}

// Changes whenever the order or its status does: order "A-12" with status "ready" gives
// "A-12:ready". Without an order number it is empty, whatever the status.
QString HeldCall::signature() const {
  if (orderNumber.isEmpty()) return {};
  return orderNumber + QLatin1Char(':') + status;
}

// Keeps what follows the last dash: "B2-0714-053" is called as "053", and a number without a dash
// is used whole.
QString HeldCall::callNumber() const {
  const qsizetype dash = orderNumber.lastIndexOf(QLatin1Char('-'));
  return dash < 0 ? orderNumber : orderNumber.mid(dash + 1);
}

bool HeldCall::blinking(int seconds, const QDateTime& now) const {
  if (!ready || !readyAt) return false;
  // With 30 seconds and a call ready at 12:00:00, it blinks at 12:00:29 and stops at 12:00:30. A
  // readyAt ahead of now gives a negative difference and counts as blinking.
  return readyAt->secsTo(now) < seconds;
}

// The dish id keeps two dishes that share one picture apart; a plain picture's key ends in the
// bar.
QString AdvertSlide::key() const { return url + QLatin1Char('|') + (item ? item->id : QString()); }

namespace signage_rules {

int clampDwell(std::int64_t seconds) { return int(std::clamp<std::int64_t>(seconds, kMinDwell, kMaxDwell)); }

int dwellFor(const std::vector<SignageSlide>& slides, int index, int defaultSeconds) {
  if (index >= 0 && index < int(slides.size()) && slides[std::size_t(index)].seconds)
    return clampDwell(*slides[std::size_t(index)].seconds);
  // Reached for an index outside the list and for a slide without its own time; the default is
  // clamped as well.
  return clampDwell(defaultSeconds);
}

// The pointer leads into the given vector, so it is valid only while that vector lives unchanged.
// It is null when no dish has the id.
const MenuItem* itemById(const std::vector<MenuItem>& items, const QString& id) {
  for (const MenuItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// Tries three sources in turn, the screen's slides, the menu and the brand, and stops at the first
// that yields a picture. A slide list whose entries are all unusable therefore falls through to
// the menu, and the result is empty when no source has one.
std::vector<AdvertSlide> advertSlides(const std::vector<SignageSlide>& slides, const std::vector<MenuItem>& items,
                                      const Brand& brand, int defaultSeconds) {
  std::vector<AdvertSlide> out;
  // The screen's own slides, however many.
  for (int i = 0; i < int(slides.size()); ++i) {
    const SignageSlide& s = slides[std::size_t(i)];
    const int dwell = dwellFor(slides, i, defaultSeconds);
    // Every kind other than "item" is treated as a plain picture address.
    if (s.kind != QLatin1String("item")) {
      const QString url = s.url.trimmed();
      if (!url.isEmpty()) out.push_back({url, std::nullopt, dwell});
      continue;
    }
    const QString id = s.itemId.trimmed();
    if (id.isEmpty()) continue;
    const MenuItem* item = itemById(items, id);
    if (!item) continue;
    const QString image = trimmed(item->image);
    if (!image.isEmpty()) out.push_back({image, *item, dwell});
  }
  if (!out.empty()) return out;

  const int dwell = clampDwell(defaultSeconds);
  // The menu's pictures, featured dishes first, each dish once.
  QSet<QString> taken;
  // The first pass takes featured dishes and the second takes the rest, with taken keeping the
  // featured ones from returning. Dishes A, B (featured) and C come out as B, A, C.
  for (const bool featuredOnly : {true, false})
    for (const MenuItem& item : items) {
      if (featuredOnly && !item.isFeatured) continue;
      const QString image = trimmed(item.image);
      if (image.isEmpty() || taken.contains(item.id)) continue;
      taken.insert(item.id);
      out.push_back({image, item, dwell});
    }
  if (!out.empty()) {
    // Cutting after both passes drops dishes from the end, so featured ones are the last to go.
    if (out.size() > std::size_t(kMaxMenuSlides)) out.resize(std::size_t(kMaxMenuSlides));
    return out;
  }

  // The brand's hero pictures, then its single hero, without repeats.
  QStringList heroes;
  for (const QString& h : brand.heroImages) {
    const QString url = h.trimmed();
    if (!url.isEmpty() && !heroes.contains(url)) heroes << url;
  }
  const QString hero = trimmed(brand.heroImage);
  if (!hero.isEmpty() && !heroes.contains(hero)) heroes << hero;
  for (const QString& url : heroes) {
    if (int(out.size()) >= kMaxMenuSlides) break;
    out.push_back({url, std::nullopt, dwell});
  }
  return out;
}

// Takes the call's dishes in order and returns the first that is on the menu and has a picture.
// The dish returned points into items, which must outlive the result.
HeldPicture heldPicture(const std::optional<HeldCall>& call, const std::vector<MenuItem>& items) {
  if (!call) return {};
  for (const QString& id : call->itemIds) {
    if (id.isEmpty()) continue;
    const MenuItem* item = itemById(items, id);
    if (!item) continue;
    const QString image = trimmed(item->image);
    if (!image.isEmpty()) return {item, image};
  }
  return {};
}

BootstrapView readBootstrap(const Json& bootstrap) {
  BootstrapView v;
  if (!bootstrap.is_object()) throw JsonError("the bootstrap is not an object");
  if (const Json* branch = jr::field(bootstrap, "branch"); branch && branch->is_object()) {
    if (const Json* name = jr::field(*branch, "name"); name && name->is_string()) v.branchName = jr::textOf(*name);
    if (const Json* cur = jr::field(*branch, "currency"); cur && cur->is_string()) v.currency = jr::textOf(*cur);
  }
  const Json* menu = jr::field(bootstrap, "menu");
  const Json* list = menu && menu->is_object() ? jr::field(*menu, "items") : nullptr;
  // Without a usable item list the branch name and currency already read are still returned.
  if (!list || !list->is_array()) return v;
  for (const Json& m : *list) {
    if (!m.is_object()) continue;
    // Only an explicit JSON false or true drops a dish; one with neither field stays on the menu.
    if (isJsonFalse(jr::field(m, "isActive")) || isJsonTrue(jr::field(m, "branchDisabled"))) continue;
    v.items.push_back(MenuItem::fromJson(m));
  }
  return v;
}

// Removes the staff list and the branch key from the copy to be kept. Erasing a key that is absent
// does nothing, and a value that is not an object comes back unchanged.
Json keptBootstrap(Json bootstrap) {
  if (bootstrap.is_object()) {
    bootstrap.erase("staff");
    bootstrap.erase("branchKey");
  }
  return bootstrap;
}

BoardView readBoard(const Json& answer, const BoardNumbers& last) {
  BoardView v;
  // Starting from the last numbers means a field that is missing or out of range keeps its earlier
  // value: a blinkSeconds of 90000 exceeds the 86400 limit and is ignored.
  v.numbers = last;
  if (const Json* mine = jr::field(answer, "mine")) {
    if (mine->is_object())
      v.mine = HeldCall::fromJson(*mine);
    else
      v.mineRead = false;
  }
  if (const auto n = wholeIn(jr::field(answer, "blinkSeconds"), 0, 24 * 3600)) v.numbers.blinkSeconds = *n;
  const Json* waiting = jr::field(answer, "waiting");
  // An absent count means nobody is waiting, while an unreadable one keeps the last: after 5, no
  // field gives 0 but the text "x" leaves 5.
  if (!waiting)
    v.numbers.waiting = 0;
  else if (const auto n = wholeIn(waiting, 0, 1'000'000))
    v.numbers.waiting = *n;
  if (const auto n = wholeIn(jr::field(answer, "slot"), 0, 10'000)) v.numbers.slot = *n;
  // The slot count starts at 1 where the slot itself may be 0, so an answer of 0 slots is ignored.
  if (const auto n = wholeIn(jr::field(answer, "slots"), 1, 10'000)) v.numbers.slotCount = *n;
  return v;
}

}  // namespace signage_rules
}  // namespace tavrin
