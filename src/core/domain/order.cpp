/*
 * Turns an order's JSON into an order with its lines, payments, status history and allergens, and
 * answers questions about the result. Lines are read before the allergens, which are collected
 * partly from the finished lines. Words and lists that repeat between orders pass through small
 * caches, one set for each thread, so that equal ones can share memory without a lock. Fields that
 * are gathered as details take up a block of their own only when one of them is set. A wrong kind
 * in a strictly read field fails the whole order, while the search for printed ids catches such
 * errors.
 */
#include "core/domain/order.h"

#include "core/domain/format.h"

#include <QHashFunctions>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// For the cache of recent option lists below.
std::size_t qHash(const PricedOption& o, std::size_t seed = 0) { return qHashMulti(seed, o.label, o.price); }
// Found through the namespace of its argument when _shareList hashes the elements of a list, so it
// belongs beside the type and not in the unnamed namespace below.
std::size_t qHash(const OptionPair& o, std::size_t seed = 0) { return qHashMulti(seed, o.group, o.value); }

namespace {

using jr::qs;

// Menu words (item names, option groups and values, stations, allergens, statuses, staff) repeat across every
// order of a day. Orders share one copy of each, which saves memory and much of the time spent reading them. A small
// direct-mapped cache: a word that collides with another simply replaces it.
class Words {
 public:
  QString get(const std::string& s) {
    // Long texts skip the cache, which bounds its memory: at most 1024 words of up to 48 bytes are
    // held.
    if (s.size() > kLongest) return qs(s);
    // The 32-bit FNV-1a hash: each byte is mixed in by exclusive or and then multiplied. Unsigned
    // overflow wraps, as the method expects.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    Slot& slot = slots_[h % kSlots];
    // The text is compared in full, so a collision costs a new conversion but cannot return the
    // wrong word. The null test tells a slot never used from one that holds the empty text.
    if (slot.text != s || slot.word.isNull()) {
      slot.text = s;
      slot.word = qs(s);
    }
    // The copy shares its characters with the slot, and stays valid when the slot is later
    // overwritten.
    return slot.word;
  }

 private:
  static constexpr std::size_t kLongest = 48;
  static constexpr std::size_t kSlots = 1024;
  struct Slot {
    std::string text;
    QString word;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// Each thread has its own cache, so no lock is needed. The words may still travel between threads,
// because QString counts its references atomically.
QString _intern(const std::string& s) {
  thread_local Words words;
  return words.get(s);
}

// Lines repeat as the words do: the same dish with the same options on many orders, and often the same lines on
// many orders (a counter's "2 × coffee"). A line's lists of options, and an order's list of lines, are shared with
// an equal one read shortly before, from a small direct-mapped cache of recent lists; a list that collides with
// another replaces it. Equal lists compare as equal whether shared or not, and a change to one is made on a copy.
template <typename List>
class RecentLists {
 public:
  template <typename Hash, typename Same>
  void share(List& list, Hash hash, Same same) {
    // An empty list has nothing to share, and an empty slot is the sign of one not used yet, so
    // empty lists are kept out.
    if (list.isEmpty()) return;
    // The hash only picks the slot; size and elements are then compared, so two different lists
    // with one hash replace each other but are not mixed up. On a match the caller's list takes
    // over the slot's data and lets go of its own.
    List& slot = slots_[hash(list) % kSlots];
    if (!slot.isEmpty() && slot.size() == list.size() &&
        std::equal(slot.cbegin(), slot.cend(), list.cbegin(), same))
      list = slot;
    else
      slot = list;
  }

 private:
  static constexpr std::size_t kSlots = 512;
  std::vector<List> slots_ = std::vector<List>(kSlots);
};

// The cache belongs to the template instance, so each list type has its own for each thread, and
// fields of the same type share one.
template <typename List>
void _shareList(List& list) {
  thread_local RecentLists<List> recent;
  recent.share(
      list,
      [](const List& l) {
        std::size_t h = 0;
        // The running hash is the seed for the next element, so the order of the elements counts.
        for (const auto& e : l) h = qHashMulti(h, e);
        return h;
      },
      std::equal_to<>());
}

void _shareLines(QList<OrderItem>& lines) {
  thread_local RecentLists<QList<OrderItem>> recent;
  recent.share(
      lines,
      [](const QList<OrderItem>& l) {
        std::size_t h = 0;
        // Hashes just three fields to stay cheap. Lines that agree on them but are unequal land in
        // the same slot, where OrderItem's own equality keeps them apart.
        for (const OrderItem& e : l) h = qHashMulti(h, e.name, e.quantity, e.subtotal);
        return h;
      },
      std::equal_to<>());
}

// Only real texts go through the cache; another kind is turned into text without being shared.
QString _word(const Json& v) { return v.is_string() ? _intern(v.get_ref<const std::string&>()) : jr::textOf(v); }

std::optional<QString> _wordOf(const Json& m, Keys keys) {
  const Json* v = jr::first(m, keys);
  if (!v) return std::nullopt;
  return _word(*v);
}

// The fallback is for an absent value only; a present empty text is returned as it is.
QString _wordOr(const Json& m, Keys keys, const QString& fallback = {}) {
  const Json* v = jr::first(m, keys);
  return v ? _word(*v) : fallback;
}

// A text field: absent gives none, a present value that is not text fails the record.
std::optional<QString> _strictText(const Json& m, Keys keys) {
  const std::string* s = jr::strictString(m, keys);
  if (!s) return std::nullopt;
  return _intern(*s);
}

// Whether the value under `key` is the text `literal`. Only a text can have the text form of these words.
bool _textIs(const Json& m, std::string_view key, std::string_view literal) {
  const Json* v = jr::field(m, key);
  return v && v->is_string() && v->get_ref<const std::string&>() == literal;
}

bool _isSuccess(const Json& payment) { return jr::trueOnly(payment, {"isSuccess"}); }

// "Visa ••1234", "••1234", "Visa" or empty.
QString _cardLabel(const Json& payment) {
  const Json* response = jr::field(payment, "response");
  if (!response || !response->is_object()) return {};
  const QString number = jr::textOr(*response, {"cardNumber"});
  const QString type = _wordOr(*response, {"cardType"});
  // Fewer than four characters are not enough for the last-four form, so only the type is left,
  // which may be empty. "Visa" with a number ending in 1234 gives "Visa ••1234".
  if (number.size() < 4) return type;
  QString label = type;
  if (!label.isEmpty()) label += QLatin1Char(' ');
  label += QStringLiteral("••");
  label += QStringView(number).right(4);
  return label;
}

// Either the order's own flag or a kitchen print with the status "printed" is enough. A value of
// another kind on the way down to that status reads as not printed and raises no error.
bool _printed(const Json& m) {
  if (jr::trueOnly(m, {"printed"})) return true;
  const Json* prints = jr::field(m, "prints");
  if (!prints || !prints->is_object()) return false;
  const Json* kitchen = jr::field(*prints, "kitchen");
  return kitchen && kitchen->is_object() && _textIs(*kitchen, "status", "printed");
}

// Merges three sources so that each status appears once. Since `put` replaces a step with the same
// status, a later list entry beats an earlier one and the "steps" map beats the list. The separate
// ready and delivered times only fill a gap: they are used when no step with that status was
// found.
QList<StatusStep> _history(const Json& m) {
  // A handful of steps: a linear search beats hashing here.
  std::vector<StatusStep> steps;
  auto find = [&](const QString& status) {
    return std::find_if(steps.begin(), steps.end(), [&](const StatusStep& s) { return s.status == status; });
  };
  auto put = [&](StatusStep step) {
    auto it = find(step.status);
    if (it != steps.end())
      *it = std::move(step);
    else
      steps.push_back(std::move(step));
  };

  if (const Json* list = jr::list(m, {"statusHistory"})) {
    for (const Json& e : *list) {
      if (!e.is_object()) continue;
      QString status = _wordOr(e, {"status"});
      if (status.isEmpty()) continue;
      // A step without a readable time sorts first.
      QDateTime at = jr::time(e, {"at"}).value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
      put(StatusStep{std::move(at), _wordOf(e, {"byStaffId"}), std::move(status)});
    }
  }
  if (const Json* map = jr::field(m, "steps"); map && map->is_object()) {
    for (const auto& [key, value] : map->items()) {
      if (key.empty() || !value.is_object()) continue;
      auto at = jr::time(value, {"at"});
      // A step without a time is dropped here, whereas the list above keeps it, so it cannot
      // replace a timed step of the same status.
      if (!at) continue;
      std::optional<QString> by = _wordOf(value, {"by"});
      if (by && by->isEmpty()) by.reset();
      put(StatusStep{std::move(*at), std::move(by), qs(key)});
    }
  }
  if (auto readyAt = jr::time(m, {"readyAt"}); readyAt && find(QStringLiteral("ready")) == steps.end())
    put(StatusStep{*readyAt, QStringLiteral("kitchen"), QStringLiteral("ready")});
  if (auto deliveredAt = jr::time(m, {"deliveredAt"}); deliveredAt && find(QStringLiteral("delivered")) == steps.end())
    put(StatusStep{*deliveredAt, QStringLiteral("hub"), QStringLiteral("delivered")});

  // The sort is stable, so steps with the same time stay in the order in which they were gathered.
  std::stable_sort(steps.begin(), steps.end(), [](const StatusStep& a, const StatusStep& b) { return a.at < b.at; });
  return QList<StatusStep>(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
}

// The order's own allergens, then those of its lines (as the line reader took them), each once without regard to
// letter case, trimmed, in the form of its first appearance.
QStringList _allAllergens(const Json& m, const QList<OrderItem>& items) {
  // An order allergen "Milk" and a line allergen "milk " give the single entry "Milk", because the
  // order's own list is taken first.
  QStringList out;
  auto take = [&](QString a) {
    a = std::move(a).trimmed();
    if (a.isEmpty()) return;
    for (const QString& known : out)
      if (known.compare(a, Qt::CaseInsensitive) == 0) return;
    out.push_back(std::move(a));
  };
  if (const Json* own = jr::field(m, "allergens"); own && own->is_array())
    for (const Json& e : *own) take(jr::textOf(e));
  for (const OrderItem& item : items)
    for (const QString& a : item.allergens) take(a);
  return out;
}

}  // namespace

// Reads one order line. The options are split into several lists on the way, and the lists are
// swapped for shared copies only at the end.
OrderItem OrderItem::fromJson(const Json& m) {
  OrderItem it;
  it.name = _strictText(m, {"name"}).value_or(QString());
  it.quantity = jr::integerOr(m, {"quantity"}, 0);
  // A subtotal that was sent is trusted over the arithmetic. Without one, the unit price is
  // multiplied by the quantity, a missing quantity counting as one: 3.50 with a quantity of 2
  // gives 7.00.
  if (auto subtotal = jr::number(m, {"subtotal"}))
    it.subtotal = *subtotal;
  else
    it.subtotal = jr::numberOr(m, {"unitPrice"}, 0) * static_cast<double>(jr::integerOr(m, {"quantity"}, 1));

  if (const Json* options = jr::list(m, {"selectedOptions"})) {
    const auto count = static_cast<qsizetype>(options->size());
    it.optionLabels.reserve(count);
    it.pricedOptions.reserve(count);
    it.optionPairs.reserve(count);
    for (const Json& o : *options) {
      if (!o.is_object()) continue;
      const QString group = _wordOr(o, {"optionName"});
      QString value = _wordOr(o, {"value"});
      // A removed ingredient goes into its own list only: it gets no label, no price and no pair.
      if (group.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0) {
        if (!value.isEmpty()) it.removedLabels.push_back(value);
        continue;
      }
      const bool isNote = group.compare(QLatin1String("note"), Qt::CaseInsensitive) == 0;
      const bool isExtra = group.compare(QLatin1String("extra"), Qt::CaseInsensitive) == 0;
      // Group "Extra" with value "Cheese" becomes "+ Cheese", and a note "well done" becomes "✎
      // well done". OrderItem::notes finds option notes by that mark, so the two must change
      // together.
      QString label = isExtra ? QStringLiteral("+ ") + value : isNote ? QStringLiteral("✎ ") + value : value;
      if (!label.isEmpty()) {
        // The price covers all portions of the option: 0.50 with a quantity of 2 gives 1.00.
        const double price = jr::numberOr(o, {"price"}, 0) * jr::numberOr(o, {"quantity"}, 1);
        // Both lists grow together, so the same index names the same option in each.
        it.optionLabels.push_back(label);
        it.pricedOptions.push_back(PricedOption{std::move(label), price});
      }
      // Pairs hold the group and the bare value without a mark; notes are no choice and are left
      // out.
      if (!isNote && !value.isEmpty()) it.optionPairs.push_back(OptionPair{group, std::move(value)});
    }
  }

  it.note = jr::text(m, {"comment", "note", "notes", "instruction", "instructions"});
  const QString station = _wordOr(m, {"station"}).trimmed();
  // A blank station leaves the member's default in place.
  if (!station.isEmpty()) it.station = station;
  // A line that does not say is taken as eat-in.
  it.eatIn = jr::boolean(m, {"eatIn"}).value_or(true);
  it.seat = jr::integerOr(m, {"seat"}, 0);
  if (const Json* allergens = jr::list(m, {"allergens"})) {
    it.allergens.reserve(static_cast<qsizetype>(allergens->size()));
    for (const Json& a : *allergens) {
      QString text = _word(a);
      if (!text.isEmpty()) it.allergens.push_back(std::move(text));
    }
  }
  // Sharing waits until the lists are complete, since adding to a shared list would first copy it
  // and undo the gain.
  _shareList(it.optionLabels);
  _shareList(it.pricedOptions);
  _shareList(it.optionPairs);
  _shareList(it.removedLabels);
  _shareList(it.allergens);
  return it;
}

// Collects the line's own note first, then the notes given as options, each trimmed and once. A
// line note "no salt" with an option label "✎ no salt" gives one entry.
QStringList OrderItem::notes() const {
  QStringList out;
  if (note) {
    const QString n = note->trimmed();
    // A line note that begins with "Person " is not passed on as a note; the match is on letter
    // case and the trailing space too.
    if (!n.isEmpty() && !n.startsWith(QLatin1String("Person "))) out.push_back(n);
  }
  const QString mark = QStringLiteral("✎ ");
  for (const QString& label : optionLabels) {
    if (!label.startsWith(mark)) continue;
    const QString text = label.mid(mark.size()).trimmed();
    if (!text.isEmpty() && !out.contains(text)) out.push_back(text);
  }
  return out;
}

QStringList OrderItem::pricedLabels() const {
  QStringList out;
  out.reserve(pricedOptions.size());
  const QString gbp = QStringLiteral("GBP");
  // The small threshold keeps a zero price, or the remainder of floating-point arithmetic, from
  // showing as an amount.
  for (const PricedOption& o : pricedOptions)
    out.push_back(o.price > 0.004 ? o.label + QStringLiteral(" +") + format::money(o.price, gbp) : o.label);
  return out;
}

// Gets the ids of a printed order without building the order. The keys and the trimming are those
// of Order::fromJson, so the results can be compared with the id, number and client id of a built
// order. An order that is not printed gives an empty list.
QStringList Order::printedIds(const Json& m) {
  QStringList ids;
  try {
    if (!m.is_object() || !_printed(m)) return ids;
    for (QString id : {jr::textOr(m, {"_id", "id", "clientOrderId"}),
                       jr::textOr(m, {"orderNumber", "callout", "orderNum", "number", "code"}).trimmed(),
                       jr::text(m, {"clientOrderId"}).value_or(QString())}) {
      if (!id.isEmpty() && !ids.contains(id)) ids.push_back(std::move(id));
    }
  } catch (const std::exception&) {
    // A field of the wrong kind: whatever was read so far still counts.
  }
  return ids;
}

// Builds the whole order from its map. The order of the steps matters in places: the status needs
// the station statuses, the allergens need the lines, and the details are handed over once all of
// them are read.
Order Order::fromJson(const Json& m) {
  Order o;
  o.id = jr::textOr(m, {"_id", "id", "clientOrderId"});
  o.orderNumber = jr::textOr(m, {"orderNumber", "callout", "orderNum", "number", "code"}).trimmed();
  o.printed = _printed(m);

  if (const Json* stations = jr::map(m, {"stationStatus"}))
    for (const auto& [key, value] : stations->items()) o.stationStatus.insert(qs(key), _word(value));
  o.status = _wordOr(m, {"status"});
  // When every station has delivered, the order counts as delivered whatever status was sent,
  // unless it was cancelled or refunded. The emptiness test is needed because all_of is true for
  // no stations at all. With "kitchen" delivered and "bar" still ready, the sent status stands.
  if (!o.stationStatus.isEmpty() && o.status != QLatin1String("cancelled") && o.status != QLatin1String("refunded")) {
    const bool allDelivered = std::all_of(o.stationStatus.cbegin(), o.stationStatus.cend(),
                                          [](const QString& s) { return s == QLatin1String("delivered"); });
    if (allDelivered) o.status = QStringLiteral("delivered");
  }

  o.orderType = _strictText(m, {"orderType"}).value_or(QString());
  o.tableNumber = jr::text(m, {"tableNumber"});
  OrderDetails d;
  d.pickupAt = jr::time(m, {"pickupAt"});
  o.total = jr::numberOr(m, {"totalAmount"}, 0);
  o.serviceCharge = jr::numberOr(m, {"serviceCharge"}, 0);
  o.currency = _strictText(m, {"currency"}).value_or(QStringLiteral("GBP"));
  if (const Json* customer = jr::map(m, {"customerDetails"})) {
    d.customerName = jr::textOr(*customer, {"name"});
    d.customerPhone = jr::textOr(*customer, {"phone"});
    d.customerEmail = jr::textOr(*customer, {"email"});
  }

  // An empty list stands in for absent payments, so the loops below need no null test. It is
  // static because `payments` is only a reference to it.
  static const Json kNoList = Json::array();
  const Json* paymentsList = jr::list(m, {"payments"});
  const Json& payments = paymentsList ? *paymentsList : kNoList;

  // The cardholder name: voided payments count here.
  for (const Json& p : payments) {
    if (!p.is_object() || !_isSuccess(p)) continue;
    const Json* response = jr::field(p, "response");
    if (!response || !response->is_object()) continue;
    const QString name = jr::textOr(*response, {"cardName"}).trimmed();
    // The text "Card Holder" is treated as no name, and the search goes on to the next successful
    // payment.
    if (!name.isEmpty() && name != QLatin1String("Card Holder")) {
      d.cardName = name;
      break;
    }
  }

  if (const Json* items = jr::list(m, {"items"})) {
    o.items.reserve(static_cast<qsizetype>(items->size()));
    // Elements that are no map are passed over, but a wrong kind inside a line's map fails the
    // whole order.
    for (const Json& item : *items)
      if (item.is_object()) o.items.push_back(OrderItem::fromJson(item));
  }
  o.createdAt = jr::time(m, {"createdAt"});
  o.source = _strictText(m, {"source"}).value_or(QStringLiteral("online"));
  o.deviceName = _strictText(m, {"deviceName", "device"});
  o.note = jr::text(m, {"comment", "note", "notes", "customerNote", "orderNotes", "instructions"});
  o.takenBy = _wordOf(m, {"takenBy"});
  d.cancelReason = jr::text(m, {"cancelReason"});
  if (const Json* card = jr::field(m, "cardUnconfirmed"); card && card->is_object()) d.cardUnconfirmed = *card;

  // The successful payments: the latest of their times is the paid time when none is sent; those not voided are
  // the order's payments, and the card terminal's among them can still be refunded there.
  const std::optional<QDateTime> sentPaidAt = jr::time(m, {"paidAt"});
  std::optional<QDateTime> latestPayment;
  double refundable = 0;
  for (const Json& p : payments) {
    if (!p.is_object() || !_isSuccess(p)) continue;
    std::optional<QDateTime> at = jr::time(p, {"at"});
    // Comes before the test for a voided payment, so a voided one still counts towards the paid
    // time.
    if (at && (!latestPayment || *at > *latestPayment)) latestPayment = at;
    if (jr::has(p, {"voidedAt"})) continue;
    const double amount = jr::numberOr(p, {"amount"}, 0);
    o.payments.push_back(OrderPayment{amount, std::move(at), _cardLabel(p), _wordOr(p, {"method"})});
    // A payment needs a provider reference to count, while a refund entry counts without one.
    // Amounts are added as sent, so 20.00 followed by a refund of -5.00 leaves 15.00. Free rewards
    // are left out.
    if (_textIs(p, "provider", "dojo") && !_textIs(p, "providerRef", "free_reward") &&
        (_textIs(p, "method", "refund") || !jr::textOr(p, {"providerRef"}).isEmpty()))
      refundable += amount;
  }
  o.paidAt = sentPaidAt ? sentPaidAt : latestPayment;
  // The threshold ignores what floating-point sums leave over, and an order already marked as
  // refunded gets no refundable amount.
  if (!_textIs(m, "paymentStatus", "refunded") && refundable > 0.004) o.cardRefundable = refundable;

  // The reward mark may sit in one of three places: on the order, in its "payment" map or on an
  // entry of the payments list. In the list, an entry counts even if it was not successful.
  o.freeReward = _textIs(m, "cardRef", "free_reward");
  if (const Json* payment = jr::field(m, "payment"); !o.freeReward && payment && payment->is_object())
    o.freeReward = _textIs(*payment, "providerRef", "free_reward");
  if (!o.freeReward)
    o.freeReward = std::any_of(payments.begin(), payments.end(), [](const Json& p) {
      return p.is_object() && _textIs(p, "providerRef", "free_reward");
    });

  if (const Json* removed = jr::list(m, {"removedLines"})) {
    for (const Json& r : *removed) {
      if (!r.is_object()) continue;
      // A removed line without a quantity counts as one.
      d.removedLines.push_back(RemovedLine{_wordOr(r, {"by"}), _wordOr(r, {"name"}),
                                           jr::integerOr(r, {"qty"}, 1), jr::textOr(r, {"reason"}),
                                           _wordOr(r, {"station"})});
    }
  }

  d.sessionId = jr::text(m, {"sessionId"});
  if (auto sitting = jr::text(m, {"sitting"}); sitting && !sitting->isEmpty()) d.sitting = std::move(sitting);

  // Tried in order until one is found: the order's own field, the "payment" map, the first entry
  // of the payments list, then "tender". That first entry is used whether or not it was
  // successful.
  o.paymentMethod = _wordOf(m, {"paymentMethod"});
  if (!o.paymentMethod) {
    if (const Json* payment = jr::map(m, {"payment"})) o.paymentMethod = _wordOf(*payment, {"method"});
  }
  if (!o.paymentMethod && !payments.empty()) {
    if (!payments.front().is_object()) throw JsonError("\"payments\" entry is not a map");
    o.paymentMethod = _wordOf(payments.front(), {"method"});
  }
  if (!o.paymentMethod) o.paymentMethod = _wordOf(m, {"tender"});

  o.paymentStatus = _wordOr(m, {"paymentStatus"}, QStringLiteral("unpaid"));
  // A paid time overrides a status such as "unpaid", but a status containing "refund" stays, since
  // a refunded order was paid once too.
  if (o.paymentStatus != QLatin1String("paid") && !o.paymentStatus.contains(QLatin1String("refund")) &&
      jr::has(m, {"paidAt"}))
    o.paymentStatus = QStringLiteral("paid");

  o.clientOrderId = jr::text(m, {"clientOrderId"});
  // Most orders carry their id again as their client order id: the two share one text.
  if (o.clientOrderId && *o.clientOrderId == o.id) o.clientOrderId = o.id;
  if (auto merged = jr::text(m, {"mergedFrom"}); merged && !merged->trimmed().isEmpty())
    d.mergedFrom = merged->trimmed();
  if (auto addTo = jr::text(m, {"addTo"}); addTo && !addTo->isEmpty()) d.addTo = std::move(addTo);
  // Details that equal the defaults are not stored, and the order keeps the common empty block
  // that SharedDetails starts with.
  if (!(d == OrderDetails())) o.details = SharedDetails(std::move(d));

  o.history = _history(m);
  // Must follow the reading of the lines, whose allergens are added after the order's own.
  o.allergens = _allAllergens(m, o.items);
  _shareList(o.allergens);
  // Done last, when the lines are complete, so that whole equal line lists can become one.
  _shareLines(o.items);
  return o;
}

// A new field has to be compared here too: Order::fromJson discards details that equal the
// defaults, so a field left out would be lost when it is the only one set.
bool OrderDetails::operator==(const OrderDetails& o) const {
  return pickupAt == o.pickupAt && customerName == o.customerName && customerPhone == o.customerPhone &&
         customerEmail == o.customerEmail && cardName == o.cardName && cancelReason == o.cancelReason &&
         cardUnconfirmed == o.cardUnconfirmed && removedLines == o.removedLines && sessionId == o.sessionId &&
         sitting == o.sitting && addTo == o.addTo && mergedFrom == o.mergedFrom;
}

// Points at the common empty block, so an order without details costs no allocation of its own.
SharedDetails::SharedDetails() {
  // Made once and never written (a write copies it first), so every thread may share it.
  static const QSharedDataPointer<OrderDetails> empty(new OrderDetails);
  d_ = empty;
}

SharedDetails::SharedDetails(OrderDetails details) : d_(new OrderDetails(std::move(details))) {}

// Keeps what follows the last dash: "A-12-017" gives "017". Without a dash the whole number is
// returned, and a dash at the end gives an empty text.
QString shortRefOf(const QString& orderNumber) {
  const qsizetype dash = orderNumber.lastIndexOf(QLatin1Char('-'));
  return dash < 0 ? orderNumber : orderNumber.mid(dash + 1);
}

QString Order::shortRef() const { return shortRefOf(orderNumber); }

QList<OrderItem> Order::linesFor(const QString& station) const {
  // No station means all lines. Otherwise both sides are trimmed and lower-cased, so "Bar " finds
  // the lines of "bar".
  if (station.isEmpty()) return items;
  const QString wanted = station.trimmed().toLower();
  QList<OrderItem> out;
  for (const OrderItem& item : items)
    if (item.station.trimmed().toLower() == wanted) out.push_back(item);
  return out;
}

// Returns a copy of this order with the other's payment state. Values the other order lacks do not
// erase those already here, but the payment status is always taken over, even when it is "unpaid".
Order Order::withPaymentFrom(const Order& other) const {
  Order o = *this;
  if (other.paidAt) o.paidAt = other.paidAt;
  if (!other.payments.isEmpty()) o.payments = other.payments;
  if (other.cardRefundable > 0) o.cardRefundable = other.cardRefundable;
  if (other.paymentMethod) o.paymentMethod = other.paymentMethod;
  o.paymentStatus = other.paymentStatus;
  return o;
}

}  // namespace tavrin
