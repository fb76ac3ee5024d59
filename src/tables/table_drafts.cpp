/*
 * Keeps a till's drafts, parked tickets, journal of sent orders, staff and table notes in memory
 * and in the preferences, so that they outlast a restart. Loaded drafts pass through stages: raw
 * JSON until the menu can be had, then recovered until staff accept or discard them, then live.
 * All three stages are written under one key, so an early save does not lose what still waits.
 * loadDrafts comes first; resolveDrafts can then be called again once the menu is there. The
 * draft, basket and parked ticket writers log a failure rather than pass it on.
 */
#include "tables/table_drafts.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "tables/domain/order_payload.h"
#include "tables/stored_json.h"

#include <QUuid>

#include <algorithm>
#include <utility>

namespace tavrin {

namespace {

// The text also serves basketFor as the ticket's fingerprint, so a change in anything toDraftJson
// writes counts as a different basket.
std::string linesText(const QList<PosLine>& lines) {
  Json list = Json::array();
  for (const PosLine& l : lines) list.push_back(l.toDraftJson());
  return list.dump();
}

}  // namespace

TableDrafts::TableDrafts(Preferences& prefs, const Clock& clock, DevLog& log, Notify notify)
    : prefs_(prefs), clock_(clock), log_(log), notify_(std::move(notify)) {}

// --- drafts ----------------------------------------------------------------------------------------------------------

std::optional<QList<PosLine>> TableDrafts::draftFor(const QString& key) const {
  if (const auto* lines = drafts_.find(key)) return *lines;
  return std::nullopt;
}

void TableDrafts::saveDraft(const QString& key, QList<PosLine> lines) {
  // An empty ticket is removed rather than stored empty, and its basket id goes too, so the next
  // ticket under this key gets a new one.
  if (lines.isEmpty()) {
    drafts_.remove(key);
    dropBasket(key);
  } else {
    drafts_.put(key, std::move(lines));
  }
  // Must come before writeDrafts, which reuses a cached text without comparing it with the lines.
  draftText_.remove(key);
  writeDrafts();
}

// Each key is written once. Where stages overlap, recovered lines go before a live draft, and a
// live draft before raw lines, so a recovered ticket stays stored until staff have answered for
// it.
void TableDrafts::writeDrafts() {
  try {
    // Written as text piece by piece: each draft's lines are turned into JSON once, when they change, so keeping one
    // ticket does not build every other ticket again.
    std::string text = "{";
    auto put = [&](const QString& key, const std::string& lines) {
      // A length of 1 means that only the opening brace is there, so the first member gets no
      // comma.
      if (text.size() > 1) text += ',';
      // Dumping the key as a JSON string adds its quotes and escapes, so a quote mark in a key
      // cannot break the text.
      text += Json(jr::ss(key)).dump();
      text += ':';
      text += lines;
    };
    for (const auto& [key, lines] : raw_) {
      if (drafts_.contains(key) || recovered_.contains(key)) continue;
      Json list = Json::array();
      for (const Json& l : lines) list.push_back(l);
      put(key, list.dump());
    }
    for (const auto& [key, lines] : drafts_) {
      if (recovered_.contains(key)) continue;
      auto cached = draftText_.find(key);
      if (cached == draftText_.end()) cached = draftText_.insert(key, linesText(lines));
      put(key, *cached);
    }
    for (const auto& [key, lines] : recovered_) put(key, linesText(lines));
    text += '}';
    prefs_.setString(kDraftsKey, QString::fromStdString(text));
    // One time stands for all drafts: saving a single ticket renews the age that loadDrafts checks
    // for every other.
    prefs_.setInt(kDraftsAtKey, clock_.nowMs());
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("till"), QStringLiteral("The open tickets could not be kept"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
}

// The same key with the same line text gives the same id, also after a restart, since ids are
// stored with their text. Any change in the text makes a new id, which replaces the old one.
QString TableDrafts::basketFor(const QString& key, const QList<PosLine>& lines) {
  std::string text = linesText(lines);
  if (const auto it = baskets_.constFind(key); it != baskets_.cend() && it->lines == text) return it->id;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  baskets_.insert(key, Basket{id, std::move(text)});
  writeBaskets();
  return id;
}

void TableDrafts::dropBasket(const QString& key) {
  if (baskets_.remove(key) > 0) writeBaskets();
}

void TableDrafts::writeBaskets() {
  try {
    if (baskets_.isEmpty()) {
      prefs_.remove(kBasketsKey);
      return;
    }
    Json all = Json::object();
    for (auto it = baskets_.cbegin(); it != baskets_.cend(); ++it)
      all[jr::ss(it.key())] = Json{{"id", jr::ss(it->id)}, {"lines", it->lines}};
    prefs_.setJson(kBasketsKey, std::move(all));
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("till"), QStringLiteral("The open tickets could not be kept"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
}

std::optional<QList<PosLine>> TableDrafts::recoveredFor(const QString& key) const {
  if (const auto* lines = recovered_.find(key)) return *lines;
  return std::nullopt;
}

// Only the first caller for a key gets true, so two screens on the same table do not both ask.
// Accepting or discarding does not reset the claim.
bool TableDrafts::claimRecoveryQuestion(const QString& key) {
  if (!recovered_.contains(key) || claimed_.contains(key)) return false;
  claimed_.insert(key);
  return true;
}

// Replaces a live draft already under the key. The basket is left alone, so lines whose text is
// unchanged keep the id they had. The key has to leave recovered_ before writeDrafts, which would
// otherwise skip the live copy.
std::optional<QList<PosLine>> TableDrafts::acceptRecovered(const QString& key) {
  QList<PosLine> lines;
  if (!recovered_.remove(key, &lines)) return std::nullopt;
  drafts_.put(key, lines);
  draftText_.remove(key);
  writeDrafts();
  if (notify_) notify_();
  return lines;
}

// Unlike accepting, this also drops the basket id. For a key with nothing recovered it neither
// writes nor notifies.
void TableDrafts::discardRecovered(const QString& key) {
  if (!recovered_.remove(key)) return;
  dropBasket(key);
  writeDrafts();
  if (notify_) notify_();
}

// Basket ids are read before the drafts, so that the age check can clear them together. Each way
// out runs resolveDrafts, because parked tickets may be waiting even when no draft is.
void TableDrafts::loadDrafts() {
  if (const std::optional<Json> held = tables::readStored(prefs_, kHeldKey); held && held->is_array()) {
    const QDateTime cutoff = clock_.now().addMSecs(-kKeepMs);
    for (const Json& t : *held) {
      if (!t.is_object()) continue;
      const std::optional<QDateTime> at = jr::time(t, {"heldAt"});
      // A ticket exactly kKeepMs old is already dropped; one without a readable time stays, as its
      // age cannot be told.
      if (at && *at <= cutoff) continue;
      rawHeld_.push_back(t);
    }
  }
  if (const Json* kept = prefs_.value(kBasketsKey); kept && kept->is_object())
    for (const auto& [key, b] : kept->items()) {
      const QString id = jr::textOr(b, {"id"});
      // The const operator[] must not be given an absent key, hence the contains check first.
      const Json* lines = b.is_object() && b.contains("lines") ? &b["lines"] : nullptr;
      if (!id.isEmpty() && lines && lines->is_string())
        baskets_.insert(QString::fromStdString(key), Basket{id, lines->get<std::string>()});
    }
  const Json* raw = prefs_.value(kDraftsKey);
  if (!raw) {
    resolveDrafts();
    return;
  }
  // A missing time reads as 0, which skips the age check and keeps the drafts.
  const std::int64_t at = prefs_.getInt(kDraftsAtKey).value_or(0);
  if (at >= 1) {
    // Whole days, rounded down: 71 hours give 2 and the drafts stay, 72 hours give 3 and they go
    // with all basket ids. A clock set back gives zero or less, which keeps them.
    const std::int64_t days = (clock_.nowMs() - at) / 86'400'000;
    if (days >= 3) {
      prefs_.remove(kDraftsKey);
      baskets_.clear();
      prefs_.remove(kBasketsKey);
      resolveDrafts();
      return;
    }
  }
  const std::optional<Json> stored = tables::readStored(prefs_, kDraftsKey);
  if (stored && stored->is_object()) {
    for (const auto& [key, value] : stored->items()) {
      if (!value.is_array()) break;  // an unreadable member ends the reading with what came before it
      std::vector<Json> lines;
      for (const Json& l : value)
        if (l.is_object()) lines.push_back(l);
      if (!lines.empty()) raw_.put(QString::fromStdString(key), std::move(lines));
    }
  }
  resolveDrafts();
}

// Turns raw JSON into real lines as far as the menu allows. What is dealt with leaves raw_ and
// rawHeld_, so a later call works only on what waited. Nothing is written here: a line left out
// stays in the store until the next save.
bool TableDrafts::resolveDrafts() {
  if (raw_.empty() && rawHeld_.empty()) return false;
  const QList<MenuItem> items = activeItems_ ? activeItems_() : QList<MenuItem>{};
  // Without the menu only what was kept whole (made-up items) can come back; the rest waits for the menu.
  const bool menu = !items.isEmpty();
  // A missing list or an entry that is no object does not hold a ticket back, as the reading below
  // passes over both.
  auto allWhole = [](const Json* lines) {
    if (!lines) return true;
    return std::all_of(lines->begin(), lines->end(),
                       [](const Json& l) { return !l.is_object() || PosLine::keptWhole(l); });
  };
  // A line that does not come back: its item has left the menu. Left out, and said in the log.
  auto leftOut = [this](const QString& where, const Json& l) {
    log_.add(QStringLiteral("till"), QStringLiteral("A kept ticket line was left out — its item is no longer on the menu"),
             where + QStringLiteral(": ") + jr::textOr(l, {"id"}) + QStringLiteral(" × ") +
                 QString::number(jr::integerOr(l, {"qty"}, 1)),
             LogLevel::warn);
  };
  std::vector<Json> heldWaiting;
  for (const Json& t : rawHeld_) {
    try {
      // A parked ticket waits as a whole: with two lines kept whole and one that needs the menu,
      // none comes back yet, rather than a ticket of two lines.
      if (!menu && !allWhole(jr::list(t, {"lines"}))) {
        heldWaiting.push_back(t);
        continue;
      }
      HeldTicket ticket{jr::textOr(t, {"id"}), jr::textOr(t, {"label"}), jr::unlessFalse(t, {"eatIn"}), {}, {},
                        jr::time(t, {"heldAt"}).value_or(clock_.now())};
      if (const Json* names = jr::list(t, {"allergens"}))
        for (const Json& n : *names) ticket.allergens.push_back(jr::textOf(n));
      if (const Json* lines = jr::list(t, {"lines"}))
        for (const Json& l : *lines) {
          if (!l.is_object()) continue;
          if (auto line = PosLine::fromDraftJson(l, items)) ticket.lines.push_back(std::move(*line));
          else leftOut(QStringLiteral("parked ticket ") + ticket.id, l);
        }
      // A ticket without an id, or with no line left, is dropped here; the others stay in
      // heldBack_ until takeHeld.
      if (!ticket.id.isEmpty() && !ticket.lines.isEmpty()) heldBack_.push_back(std::move(ticket));
    } catch (const std::exception& e) {
      log_.add(QStringLiteral("till"), QStringLiteral("A parked ticket could not be read"), QString::fromUtf8(e.what()),
               LogLevel::warn);
    }
  }
  rawHeld_ = std::move(heldWaiting);
  tables::OrderedMap<std::vector<Json>> waiting;
  for (const auto& [key, lines] : raw_) {
    // The same rule for each draft: one line that needs the menu keeps all lines under its key
    // waiting.
    if (!menu && !std::all_of(lines.begin(), lines.end(), [](const Json& l) { return PosLine::keptWhole(l); })) {
      waiting.put(key, lines);
      continue;
    }
    QList<PosLine> back;
    for (const Json& l : lines) {
      try {
        if (auto line = PosLine::fromDraftJson(l, items)) back.push_back(std::move(*line));
        else leftOut(key, l);
      } catch (const std::exception& e) {
        log_.add(QStringLiteral("till"), QStringLiteral("A kept ticket line could not be read"),
                 key + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
      }
    }
    // A key whose lines were all left out gets no entry, so claimRecoveryQuestion stays false for
    // it.
    if (!back.isEmpty()) recovered_.put(key, std::move(back));
  }
  raw_ = std::move(waiting);
  // Comes after both waiting lists are replaced, so a listener that reads the drafts at once sees
  // the finished state.
  if (notify_) notify_();
  return waitingForMenu();
}

// Refuses when there is nothing to move or the target already has a live draft, so no ticket is
// overwritten. The lines do not change, so with the basket moved along basketFor gives the same id
// under the new key.
bool TableDrafts::moveDraft(const QString& from, const QString& to) {
  if (!drafts_.contains(from) || drafts_.contains(to)) return false;
  QList<PosLine> lines;
  drafts_.remove(from, &lines);
  drafts_.put(to, std::move(lines));
  if (baskets_.contains(from)) {
    // take also clears the old key, so a new ticket there gets an id of its own.
    baskets_.insert(to, baskets_.take(from));
    writeBaskets();
  }
  draftText_.remove(from);
  draftText_.remove(to);
  writeDrafts();
  return true;
}

// Touches the live draft only: recovered or raw lines under the key stay, and without a live draft
// the drafts are not rewritten.
void TableDrafts::forgetDraft(const QString& key) {
  draftText_.remove(key);
  dropBasket(key);
  if (drafts_.remove(key)) writeDrafts();
}

// --- parked tickets --------------------------------------------------------------------------------------------------

void TableDrafts::saveHeld(const QList<HeldTicket>& held) {
  // The stored list is replaced, not added to, so `held` has to be the full list. Tickets resolved
  // into heldBack_ are not added here: take them with takeHeld and include them before saving.
  try {
    Json list = Json::array();
    for (const HeldTicket& t : held) {
      Json j = Json::object();
      j["id"] = jr::ss(t.id);
      j["label"] = jr::ss(t.label);
      j["eatIn"] = t.eatIn;
      Json names = Json::array();
      for (const QString& a : t.allergens) names.push_back(jr::ss(a));
      j["allergens"] = std::move(names);
      j["heldAt"] = jr::ss(payload::isoLocal(t.heldAt));
      Json lines = Json::array();
      for (const PosLine& l : t.lines) lines.push_back(l.toDraftJson());
      j["lines"] = std::move(lines);
      list.push_back(std::move(j));
    }
    // Tickets read back are not written again until they have been taken in.
    for (const Json& t : rawHeld_) list.push_back(t);
    tables::writeStored(prefs_, kHeldKey, list);
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("till"), QStringLiteral("The parked tickets could not be kept"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
}

// Hands over and empties in one step, so each ticket is given out once.
QList<HeldTicket> TableDrafts::takeHeld() { return std::exchange(heldBack_, {}); }

// --- journal ---------------------------------------------------------------------------------------------------------

void TableDrafts::journalAdd(const OrderPayload& payload, std::optional<std::int64_t> madeAtMs) {
  const QString cid = payload.clientOrderId;
  // The client order id is the journal's key: a payload without one is not kept, and a second with
  // the same id leaves the first entry as it was.
  if (cid.isEmpty()) return;
  for (const Json& e : journal_)
    if (jr::textOr(e, {"cid"}) == cid) return;
  const QDateTime at = madeAtMs ? QDateTime::fromMSecsSinceEpoch(*madeAtMs) : clock_.now();
  // The same age limit as in loadJournal, which would drop such an entry at the next load anyway.
  if (madeAtMs && at <= clock_.now().addMSecs(-kKeepMs)) return;
  Json entry = Json::object();
  entry["cid"] = jr::ss(cid);
  entry["at"] = jr::ss(payload::isoLocal(at));
  entry["payload"] = payload.toJson();
  // Newest first: before the first entry made earlier.
  auto place = journal_.begin();
  // With entries at 12:00, 11:00 and 10:00, one made at 10:30 passes the first two and goes in
  // before 10:00. An equal time, or an entry without a readable time, ends the search.
  if (madeAtMs)
    while (place != journal_.end()) {
      const std::optional<QDateTime> other = jr::time(*place, {"at"});
      if (!other || *other <= at) break;
      ++place;
    }
  journal_.insert(place, std::move(entry));
  // Cuts from the old end after the insert, so in a full journal a backdated entry older than all
  // others goes straight out again.
  if (journal_.size() > std::size_t(kJournalLimit)) journal_.resize(kJournalLimit);
  try {
    Json list = Json::array();
    for (const Json& e : journal_) list.push_back(e);
    tables::writeStored(prefs_, kJournalKey, list);
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("orders"), QStringLiteral("The journal of sent orders could not be kept"),
             QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

// Entries too old are left out in memory only; the stored list loses them at the next journal
// write.
void TableDrafts::loadJournal() {
  journal_.clear();
  const std::optional<Json> stored = tables::readStored(prefs_, kJournalKey);
  if (!stored || !stored->is_array()) return;
  const QDateTime cutoff = clock_.now().addMSecs(-kKeepMs);
  for (const Json& e : *stored) {
    if (!e.is_object()) continue;
    const std::optional<QDateTime> at = jr::time(e, {"at"});
    if (at && *at <= cutoff) continue;
    journal_.push_back(e);
  }
}

// Gives one page, newest first: on ids A, B, C a count of 2 from offset 1 gives B and C. An offset
// past the end gives an empty list.
QStringList TableDrafts::journalCids(int count, int offset) const {
  QStringList out;
  if (offset < 0) offset = 0;
  for (int i = offset; i < int(journal_.size()) && out.size() < count; ++i)
    out.push_back(jr::textOr(journal_[i], {"cid"}));
  return out;
}

// Results follow the journal's order, not that of `cids`, and an unknown id adds nothing, so the
// two lists cannot be matched by position.
std::vector<Json> TableDrafts::journalPayloads(const QStringList& cids) const {
  std::vector<Json> out;
  for (const Json& e : journal_)
    if (cids.contains(jr::textOr(e, {"cid"})))
      if (const Json* p = jr::field(e, "payload")) out.push_back(*p);
  return out;
}

std::vector<Json> TableDrafts::journalToday(const QDateTime& from, const QDateTime& to) const {
  std::vector<Json> out;
  for (const Json& e : journal_) {
    const std::optional<QDateTime> at = jr::time(e, {"at"});
    // `from` is included and `to` is not, so an order made exactly at the turn of two periods
    // falls in the later one alone. Entries without a readable time are left out.
    if (at && *at >= from && *at < to) out.push_back(e);
  }
  return out;
}

void TableDrafts::clearJournal() {
  journal_.clear();
  tables::writeStored(prefs_, kJournalKey, Json::array());
}

// --- staff -----------------------------------------------------------------------------------------------------------

void TableDrafts::loadStaff() {
  current_ = prefs_.getString(kCurrentStaffKey);
  onShift_ = prefs_.getStringList(kOnShiftKey).value_or(QStringList{});
}

// A new name joins the end of the shift list once; choosing it again does not move it. No name, or
// an empty one, removes the stored current staff but leaves the shift list as it is.
void TableDrafts::setStaff(std::optional<QString> name) {
  current_ = name;
  if (name && !name->trimmed().isEmpty() && !onShift_.contains(*name)) onShift_.push_back(*name);
  if (name && !name->isEmpty()) prefs_.setString(kCurrentStaffKey, *name);
  else prefs_.remove(kCurrentStaffKey);
  prefs_.setStringList(kOnShiftKey, onShift_);
  if (notify_) notify_();
}

void TableDrafts::endShiftFor(const QString& name) {
  onShift_.removeAll(name);
  prefs_.setStringList(kOnShiftKey, onShift_);
  if (current_ && *current_ == name) {
    // The till passes to the last name on the list: with A, B and C on shift and C current, ending
    // C makes B current. setStaff notifies itself, hence the return.
    setStaff(onShift_.isEmpty() ? std::nullopt : std::optional<QString>(onShift_.last()));
    return;
  }
  if (notify_) notify_();
}

// The shift list is untouched, so the person stays on shift.
void TableDrafts::dropCurrentStaff() {
  current_.reset();
  prefs_.remove(kCurrentStaffKey);
  if (notify_) notify_();
}

// Clears memory only: the stored names remain for loadStaff, and nobody is notified.
void TableDrafts::clearStaff() {
  current_.reset();
  onShift_.clear();
}

// --- guests and allergens ------------------------------------------------------------------------------------------------

void TableDrafts::loadMeta() {
  const std::optional<Json> meta = tables::readStored(prefs_, kMetaKey);
  if (!meta || !meta->is_object()) return;
  try {
    if (const Json* guests = jr::map(*meta, {"guests"}))
      for (const auto& [key, value] : guests->items()) {
        // Ends the whole reading, not just the guests: the allergens come after them and are then
        // not read at all.
        if (!value.is_number()) return;
        guests_.put(QString::fromStdString(key), jr::clampToInt(value.get<double>()));
      }
    if (const Json* allergens = jr::map(*meta, {"allergens"}))
      for (const auto& [key, seats] : allergens->items()) {
        if (!seats.is_object()) return;
        Seats& into = allergens_.at(QString::fromStdString(key));
        for (const auto& [seatText, names] : seats.items()) {
          if (!names.is_array()) return;
          bool ok = false;
          int seat = QString::fromStdString(seatText).toInt(&ok);
          // Seat 0 stands for the table as a whole in lineAllergens, so allergens under unreadable
          // seat text still reach its shared lines.
          if (!ok) seat = 0;
          QStringList set;
          for (const Json& n : names) {
            const QString name = jr::textOf(n);
            if (!set.contains(name)) set.push_back(name);
          }
          // Two texts can give the same seat, such as "0" and one that is no number; the later set
          // then replaces the earlier.
          auto it = std::find_if(into.begin(), into.end(), [&](const auto& s) { return s.first == seat; });
          if (it == into.end()) into.emplace_back(seat, std::move(set));
          else it->second = std::move(set);
        }
      }
  } catch (const std::exception&) {
    // What was read before the value of the wrong kind stays.
  }
}

// Guests and allergens share one key, so a change to either writes both in full.
void TableDrafts::saveMeta() {
  Json guests = Json::object();
  for (const auto& [key, n] : guests_) guests[jr::ss(key)] = n;
  Json allergens = Json::object();
  for (const auto& [key, seats] : allergens_) {
    Json bySeat = Json::object();
    for (const auto& [seat, names] : seats) {
      Json list = Json::array();
      for (const QString& n : names) list.push_back(jr::ss(n));
      bySeat[std::to_string(seat)] = std::move(list);
    }
    allergens[jr::ss(key)] = std::move(bySeat);
  }
  tables::writeStored(prefs_, kMetaKey, Json{{"guests", std::move(guests)}, {"allergens", std::move(allergens)}});
}

// A table whose guests were never set counts as one guest.
int TableDrafts::guestsOf(const QString& key) const { return guests_.value(key, 1); }

void TableDrafts::setGuests(const QString& key, int count) {
  guests_.put(key, count);
  saveMeta();
  if (notify_) notify_();
}

void TableDrafts::toggleAllergen(const QString& key, int seat, const QString& name) {
  Seats& seats = allergens_.at(key);
  auto it = std::find_if(seats.begin(), seats.end(), [&](const auto& s) { return s.first == seat; });
  if (it == seats.end()) {
    seats.emplace_back(seat, QStringList{});
    // Adding to a vector can move its storage, so the iterator has to be taken anew.
    it = seats.end() - 1;
  }
  // Taking off the last name leaves the seat with an empty list, which readers see as no
  // allergens.
  if (it->second.contains(name)) it->second.removeAll(name);
  else it->second.push_back(name);
  saveMeta();
  if (notify_) notify_();
}

QStringList TableDrafts::allergensOf(const QString& key, int seat) const {
  if (const Seats* seats = allergens_.find(key))
    for (const auto& [s, names] : *seats)
      if (s == seat) return names;
  return {};
}

// Covers every recorded seat, also those above the guest count, which lineAllergens leaves out; a
// name recorded at several seats appears once.
QStringList TableDrafts::allergensForTab(const QString& key) const {
  QStringList out;
  if (const Seats* seats = allergens_.find(key))
    for (const auto& [seat, names] : *seats)
      for (const QString& n : names)
        if (!out.contains(n)) out.push_back(n);
  return out;
}

// A line with a seat carries that seat's allergens alone; any other line carries those of the
// whole table. With 2 guests, nuts at seat 1, milk at seat 3 and egg at seat 0, a seat 0 line gets
// nuts, then egg: seat 3 is above the guest count.
QStringList TableDrafts::lineAllergens(const QString& key, int seat) const {
  if (seat > 0) return allergensOf(key, seat);
  QStringList out;
  const int guests = guestsOf(key);
  // Seats 1 up to the guest count, in seat order (only seats with allergens recorded are looked at).
  std::vector<std::pair<int, QStringList>> seated;
  if (const Seats* seats = allergens_.find(key))
    for (const auto& [s, names] : *seats)
      if (s >= 1 && s <= guests) seated.emplace_back(s, names);
  // Seats are held in the order they were first recorded, so they need sorting for the names to
  // come out by seat.
  std::sort(seated.begin(), seated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [s, names] : seated)
    for (const QString& n : names)
      if (!out.contains(n)) out.push_back(n);
  for (const QString& n : allergensOf(key, 0))
    if (!out.contains(n)) out.push_back(n);
  return out;
}

}  // namespace tavrin
