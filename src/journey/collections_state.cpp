// The Collections tab's lists, the Auto switch and the cards' actions.

#include "journey/collections_state.h"

#include "checkout/checkout_host.h"
#include "checkout/pay_together.h"
#include "core/domain/format.h"
#include "core/platform/tasks.h"
#include "journey/journey_actions.h"
#include "journey/journey_rules.h"
#include "journey/journey_views.h"

#include <QTimer>

namespace tavrin::journey {

namespace {

// Turns the till's takeaway orders into three tabs of cards and carries out what staff choose on a
// card. rebuild() reads the orders through links_, groups them, makes cards and chips, and fills
// groups_; act() later uses a card's key to find its group there and starts run(), which passes it
// to one coroutine per action. Those coroutines put questions through ask() and make their changes
// through links_. With Auto on, rebuild() also leads to autoAccept(), where accepting_ and
// accepted_ keep an order from being accepted twice; busy_ does the same for card actions.
const QString kTill = QStringLiteral("till");
// The shelf's tabs are to confirm, waiting and collected.
constexpr int kCollectedTab = 2;

QVariantMap titled(const QString& title, const QString& text) {
  QVariantMap m;
  m.insert(QStringLiteral("title"), title);
  m.insert(QStringLiteral("text"), text);
  return m;
}

// An answer outside the offered list has to change nothing: handOver() and cancel() look the
// answer up in their reason list again before they act.
QVariantMap choices(const QString& title, const QStringList& choices, const QString& keep) {
  QVariantMap m;
  m.insert(QStringLiteral("title"), title);
  m.insert(QStringLiteral("choices"), choices);
  m.insert(QStringLiteral("keep"), keep);
  return m;
}

// Paid orders are filtered out before cardTotal() sees them, so a group with one paid and one
// unpaid order owes the unpaid one's amount alone.
double owedBy(const QList<Order>& orders) {
  QList<Order> unpaid;
  for (const Order& o : orders)
    if (o.isUnpaid()) unpaid.push_back(o);
  return cardTotal(unpaid);
}

QString ordersAndAmounts(const QList<Order>& orders) {
  QStringList out;
  for (const Order& o : orders)
    out << QStringLiteral("#") + o.shortRef() + QLatin1Char(' ') + format::money(o.total, o.currency);
  return out.join(QStringLiteral(", "));
}


// Takes an order's payment with its group and keeps what the checkout took. It holds what it needs itself (the
// till's links outlive the shelf) and never touches the shelf, so it runs to its end without it.
QCoro::Task<> payAndKeep(JourneyLinks* links, Order order) {
  // The group comes from the links, not from the card, so one call settles each order that is paid
  // together with this one. Callers must therefore not call it again for the other orders of the
  // same group.
  const QList<Order> group = links->payTogether(order);
  checkout::CheckoutInputs inputs = checkout::inputsForOrders(group, order, false);
  std::optional<checkout::CheckoutResult> result = co_await links->checkout(std::move(inputs));
  if (!result) co_return;
  // The shelf's orders are takeaways: a card payment is "card_online".
  QList<Settlement> settlements = settlementsOf(group, *result, order);
  // Queued before the notice and the slip: if queueing throws, neither of them says the group is
  // paid.
  co_await links->queueSettlements(std::move(settlements));
  links->notice(refs(group) + QStringLiteral(" paid"), QString(), 4000);
  const Order bill = checkout::pay_together::billOrderOf(group);
  const QString servedBy = servedByOf(bill, links->deviceName());
  links->printSlip(bill, servedBy);
}

}  // namespace

CollectionsState::CollectionsState(JourneyLinks& links, QObject* parent) : QObject(parent), links_(links) {
  rebuild();
}

// Null preferences leave the switch as it was; real ones replace it with the stored value, or with
// off when nothing is stored. The rebuild then applies it to the cards and to orders still to
// confirm.
void CollectionsState::setPrefs(Preferences* prefs) {
  prefs_ = prefs;
  if (prefs_) auto_ = prefs_->getBool(kAutoKey).value_or(false);
  rebuild();
}

// Out-of-range tabs are pulled to the nearest one: 7 becomes 2, and does nothing if 2 is already
// shown. A real change needs a full rebuild, not just new rows, because the collected cards exist
// only while their tab is open.
void CollectionsState::setTab(int tab) {
  tab = std::clamp(tab, 0, 2);
  if (tab == tab_) return;
  tab_ = tab;
  rebuild();
}

QString CollectionsState::emptyText() const { return journey::emptyText(tab_); }

void CollectionsState::setAuto(bool on) {
  auto_ = on;
  // Before the preferences arrive nothing is stored; the stored value takes over when they do.
  if (prefs_) prefs_->setBool(kAutoKey, on);
  // Switching on takes effect at once: the rebuild runs autoAccept() over the orders already
  // waiting and works out again which cards may offer accepting.
  rebuild();
}

// Only starts the read and returns. The cards stay as they are until the next rebuild().
void CollectionsState::refresh() {
  runDetached(links_.refreshShelf(), QPointer<DevLog>(&links_.log()), kTill, QStringLiteral("reading the shelf"));
}

QList<Order> CollectionsState::groupOf(const QString& key) const { return groups_.value(key); }

void CollectionsState::rebuild() {
  if (const std::optional<QString> alert = links_.takeActionAlert())
    links_.notice(*alert, kRedNote, 4000);
  const QList<Order> awaiting = links_.awaitingCollection();
  // Accepted orders the store no longer lists as new are done with.
  for (auto it = accepted_.begin(); it != accepted_.end();) {
    // accepted_ covers the time between a finished acceptance and the store's list catching up,
    // when the order still looks new and would be accepted again. Once the order is gone from the
    // list or no longer to confirm, its id is dropped, which also keeps the set from growing.
    const bool stillNew = std::any_of(awaiting.begin(), awaiting.end(),
                                      [&](const Order& o) { return o.id == *it && toConfirm(o); });
    it = stillNew ? std::next(it) : accepted_.erase(it);
  }
  autoAccept(awaiting);
  const QDateTime now = links_.now();
  const bool tables = links_.tablesEnabled();
  const bool collectedShown = tab_ == kCollectedTab;
  // The position in this array is the tab number, and cards_ and chips_ follow the same order.
  const QList<Order> orders[3] = {toConfirmOf(awaiting), waitingOf(awaiting),
                                  collectedShown ? links_.collectedToday() : QList<Order>()};
  groups_.clear();
  chips_.clear();
  for (int t = 0; t < 3; ++t) {
    cards_[t].clear();
    // The collected tab has cards (and the groups its cards act on) only while it is shown, and needs its count
    // alone otherwise: on a busy day it would hold a card for every order handed over.
    if (t == kCollectedTab && !collectedShown) {
      chips_.push_back(chipLabel(t, int(links_.collectedTodayGroups())));
      continue;
    }
    const QList<QList<Order>> groups = links_.groupAddOns(orders[t]);
    chips_.push_back(chipLabel(t, int(groups.size())));
    for (const QList<Order>& group : groups) {
      if (group.isEmpty()) continue;
      // Judged by the group's first order alone: with Auto on, a card whose first order needs
      // confirming is not offered for accepting by hand, as autoAccept() deals with it.
      const bool canAccept = !(auto_ && group.front().needsConfirming());
      cards_[t].push_back(cardView(group, t == kCollectedTab, tables, canAccept, now));
      // The first order's id is the key that groupOf() looks up, so a card's key must be that same
      // id for its actions to find the group.
      groups_.insert(group.front().id, group);
    }
  }
  // The title counts orders while the chips count groups: three waiting orders that form two
  // groups give 2 on the chip and 3 in the title.
  title_ = shelfTitle(int(awaiting.size()));
  // The rows are brought up to date before changed() goes out, so whoever reacts to the signal
  // finds rows, chips and title in step.
  syncCards();
  Q_EMIT changed();
}

void CollectionsState::syncCards() {
  std::vector<MapRowsModel::Row> next;
  next.reserve(std::size_t(cards_[tab_].size()));
  for (const QVariant& card : std::as_const(cards_[tab_])) {
    QVariantMap m = card.toMap();
    QString key = m.value(QStringLiteral("key")).toString();
    next.push_back({std::move(key), std::move(m)});
  }
  cardRows_.sync(std::move(next));
}

void CollectionsState::autoAccept(const QList<Order>& awaiting) {
  if (!auto_) return;
  auto candidate = [this](const Order& o) {
    return toConfirm(o) && !accepting_.contains(o.id) && !accepted_.contains(o.id);
  };
  if (std::none_of(awaiting.begin(), awaiting.end(), candidate)) return;
  // Put off to the event loop so that rebuild(), which may be running inside the constructor,
  // finishes before any acceptance starts. Switch and candidates are checked again when the timer
  // fires, since both may have changed. If several rebuilds queue a timer each, the first marks
  // its orders in accepting_ and the later ones pass over them. With this as context, the timer
  // does not fire once the shelf is gone.
  QTimer::singleShot(0, this, [this, candidate] {
    if (!auto_) return;
    for (const Order& o : links_.awaitingCollection())
      if (candidate(o))
        runDetached(accept(o, QString()), QPointer<DevLog>(&links_.log()), kTill, QStringLiteral("accepting"));
  });
}

// Shared by Auto and by hand. The id sits in accepting_ while the request runs, so a second call
// for the same order returns at once. Only success moves it to accepted_; after a failure it is in
// neither set, which lets the next rebuild() pick it up again when Auto is on.
QCoro::Task<> CollectionsState::accept(Order order, QString note) {
  const QString id = order.id;
  if (accepting_.contains(id)) co_return;
  accepting_.insert(id);
  bool done = false;
  try {
    StatusChange change;
    const QString clean = cleanText(note);
    if (!clean.isEmpty()) change.note = clean;
    // The acceptance, once asked for, finishes whatever becomes of the shelf.
    co_await scope_(links_.setStatus(order, QStringLiteral("accepted"), change));
    done = true;
  } catch (const std::exception& e) {
    // A failed acceptance is dropped quietly: it stays new and is tried again.
    links_.log().add(kTill, QStringLiteral("accepting a takeaway failed"), failureText(e), LogLevel::warn);
  }
  accepting_.remove(id);
  if (done) accepted_.insert(id);
}

QCoro::Task<> CollectionsState::acceptByHand(Order order) {
  QVariantMap data = titled(QStringLiteral("Confirm #") + order.shortRef() + QLatin1Char('?'),
                            QStringLiteral("The ticket prints once you confirm."));
  const std::optional<QVariant> answer = co_await ask(QStringLiteral("confirmCollection"), std::move(data));
  // A dismissed question and an answer without "yes" both count as no, and the order stays new.
  if (!answer || !answer->toMap().value(QStringLiteral("yes")).toBool()) co_return;
  const QString note = answer->toMap().value(QStringLiteral("note")).toString().trimmed();
  co_await accept(order, note);
}

// The kind decides what the answer holds: a map with "yes" and "note" for confirmCollection, true
// or false for paidOnMachine and moneyBack, the chosen text for the others. No value means the
// question was left unanswered, and callers then stop.
QCoro::Task<std::optional<QVariant>> CollectionsState::ask(QString kind, QVariantMap data) {
  checkout::Question q{std::move(kind), std::move(data)};
  std::optional<QVariant> answer = co_await scope_(links_.asker().ask(std::move(q)));
  co_return answer;
}

void CollectionsState::act(const QString& key, const QString& action, const QString& value) {
  runDetached(run(key, action, value), QPointer<DevLog>(&links_.log()), kTill, QStringLiteral("a collection action"));
}

// The parameters are copies because the coroutine outlives act()'s call, whose references may be
// gone after the first wait.
QCoro::Task<> CollectionsState::run(QString key, QString action, QString value) {
  // A copy of the group, so a rebuild() that clears groups_ during the action does not disturb it.
  // A key no longer on the shelf gives an empty group and nothing happens.
  const QList<Order> group = groupOf(key);
  if (group.isEmpty()) co_return;
  if (action == QLatin1String("accept")) {
    // One confirmation per order, the last one's on top.
    for (const Order& o : group)
      runDetached(acceptByHand(o), QPointer<DevLog>(&links_.log()), kTill, QStringLiteral("confirming"));
    co_return;
  }
  if (action == QLatin1String("addItems")) {
    links_.addToTakeaway(group.front());
    co_return;
  }
  // A card runs one action at a time: a double tap cannot hand over or charge twice.
  if (busy_.contains(key)) co_return;
  busy_.insert(key);
  Q_EMIT changed();
  // Nothing between here and the removal from busy_ may return early, or the card would stay
  // locked. Failures are caught for the same reason and shown to staff.
  try {
    if (action == QLatin1String("handOver")) {
      co_await scope_(handOver(group));
    } else if (action == QLatin1String("takePayment")) {
      // Stops after the first unpaid order, as payAndKeep() already pays its whole group. The
      // orders in this copy still read as unpaid afterwards, so going on would charge them again.
      for (const Order& o : group)
        if (o.isUnpaid()) {
          co_await scope_(settle(o));
          break;
        }
    } else if (action == QLatin1String("paidOnMachine")) {
      for (const Order& o : group)
        if (o.isUnpaid() && hasCardUnconfirmed(o)) {
          co_await scope_(paidOnMachine(o));
          break;
        }
    } else if (action == QLatin1String("toTable")) {
      co_await scope_(seat(group.front()));
    } else if (action == QLatin1String("cancel")) {
      // The value is "all" or one order's id: for orders A and B, the value B cancels B alone. A
      // value that matches nothing asks no question.
      QList<Order> chosen;
      for (const Order& o : group)
        if (value == QLatin1String("all") || o.id == value) chosen.push_back(o);
      if (!chosen.isEmpty()) co_await scope_(cancel(chosen));
    }
  } catch (const std::exception& e) {
    links_.notice(failureText(e), kRedNote, 4000);
  }
  busy_.remove(key);
  Q_EMIT changed();
}

QCoro::Task<> CollectionsState::handOver(QList<Order> orders) {
  QList<Order> unpaid;
  for (const Order& o : orders)
    if (o.isUnpaid()) unpaid.push_back(o);
  std::optional<QString> note;
  if (!unpaid.isEmpty()) {
    const QString owes = refs(orders) + QStringLiteral(" still owes ") +
                         format::money(owedBy(orders), orders.front().currency) + QLatin1Char('.');
    const std::optional<QVariant> choice =
        co_await ask(QStringLiteral("notPaid"), titled(QStringLiteral("Not paid for"), owes));
    if (!choice) co_return;
    const QString picked = choice->toString();
    if (picked == QLatin1String("pay")) {
      // settle() does not report whether money was taken, so the hand-over ends here. Once the
      // order is paid, staff hand it over with a new tap.
      co_await scope_(settle(unpaid.front()));
      co_return;
    }
    if (picked != QLatin1String("unpaid")) co_return;
    const std::optional<QVariant> why = co_await ask(
        QStringLiteral("unpaidReason"),
        choices(QStringLiteral("Why is it going out unpaid?"), unpaidReasons(), QStringLiteral("Cancel")));
    if (!why || !unpaidReasons().contains(why->toString())) co_return;
    const std::optional<QString> staff = links_.staff();
    note = unpaidNote(why->toString(), staff);
    // Nobody checks this right: who let which orders go unpaid, for how much, is written down.
    links_.log().add(kTill, QStringLiteral("handed over unpaid: ") + why->toString(),
                     QStringLiteral("by ") + staff.value_or(QStringLiteral("unknown")) + QStringLiteral(": ") +
                         ordersAndAmounts(unpaid),
                     LogLevel::warn);
  }
  // The reason goes only on the unpaid orders; paid ones in the same group are collected without a
  // note. Orders are marked one after the other, so the closing notice appears only when all have
  // gone through.
  for (const Order& o : orders) {
    std::optional<QString> its;
    if (o.isUnpaid()) its = note;
    co_await scope_(links_.markCollected(o, its));
  }
  links_.notice(refs(orders) + QStringLiteral(" handed over"), QString(), 4000);
}

QCoro::Task<> CollectionsState::settle(Order order) {
  // The payment runs to its end whatever becomes of the tab: money the checkout took is recorded.
  co_await scope_(payAndKeep(&links_, std::move(order)));
}

QCoro::Task<> CollectionsState::paidOnMachine(Order order) {
  const QString text = cardUnconfirmedLine(order) +
                       QStringLiteral("\n\nOnly if the card machine shows this sale as approved. It is recorded as "
                                      "paid by card; nothing is charged again.");
  const std::optional<QVariant> answer = co_await ask(
      QStringLiteral("paidOnMachine"),
      titled(QStringLiteral("#") + order.shortRef() + QStringLiteral(" — paid on the machine?"), text));
  if (!answer || !answer->toBool()) co_return;
  // Nobody checks this right either: it is written down who said so, for which order and how much.
  links_.log().add(kTill, QStringLiteral("recorded as paid on the card machine"),
                   QStringLiteral("by ") + links_.staff().value_or(QStringLiteral("unknown")) + QStringLiteral(": ") +
                       ordersAndAmounts(QList<Order>(1, order)),
                   LogLevel::warn);
  // Recorded through the same queue as a checkout payment but without opening the checkout, which
  // is why nothing is charged.
  QList<Settlement> one;
  one.push_back(Settlement{order, QStringLiteral("card_online"), std::nullopt, 0, 0});
  co_await scope_(links_.queueSettlements(std::move(one)));
  links_.notice(QStringLiteral("#") + order.shortRef() + QStringLiteral(" paid on the card machine"), QString(), 4000);
}

QCoro::Task<> CollectionsState::seat(Order order) {
  const QString note = QStringLiteral("Worked out again at eat-in prices, with service charge if the venue charges it, "
                                      "and put on the table's bill. A free table is opened.");
  const QString title = QStringLiteral("Seat #") + order.shortRef() + QStringLiteral(" at a table");
  const std::optional<QString> picked = co_await scope_(links_.pickTable(note, title));
  if (!picked || picked->trimmed().isEmpty()) co_return;
  const QString table = picked->trimmed();
  // The switch to eat-in comes before seating so that the order it returns is the one put on the
  // table. If it returns none, the order as it was is seated.
  std::optional<Order> updated = co_await scope_(links_.changeService(order, links_.staff(), true, table, std::nullopt));
  Order seated = updated ? *updated : order;
  co_await scope_(links_.seatOrder(std::move(seated), table));
  links_.notice(QStringLiteral("Seated at table ") + table + QStringLiteral(" — on its bill now."), kGreenNote, 4000);
}

QCoro::Task<> CollectionsState::cancel(QList<Order> orders) {
  const std::optional<QVariant> why = co_await ask(
      QStringLiteral("cancelCollection"),
      choices(QStringLiteral("Cancel ") + refs(orders) + QLatin1Char('?'), cancelReasons(),
              orders.size() == 1 ? QStringLiteral("Keep the order") : QStringLiteral("Keep them")));
  if (!why || !cancelReasons().contains(why->toString())) co_return;
  const QString reason = why->toString();
  const std::optional<QString> staff = links_.staff();
  for (const Order& o : orders) {
    bool moneyBack = false;
    // Only a paid order raises the money question, and it comes before the status change because
    // the cancellation carries the answer. Unpaid orders go through with moneyBack false.
    if (!o.isUnpaid()) {
      const checkout::MoneyBackQuestion q = checkout::moneyBackQuestion(o, o.currency);
      QVariantMap data = titled(q.title, q.text);
      data.insert(QStringLiteral("byCard"), q.byCard);
      const std::optional<QVariant> back = co_await ask(QStringLiteral("moneyBack"), std::move(data));
      if (!back) co_return;
      moneyBack = back->toBool();
    }
    StatusChange change;
    change.reason = reason;
    change.by = staff;
    change.moneyBack = moneyBack;
    co_await scope_(links_.setStatus(o, QStringLiteral("cancelled"), change));
  }
  links_.notice(refs(orders) + QStringLiteral(" cancelled"), QString(), 4000);
}

}  // namespace tavrin::journey
