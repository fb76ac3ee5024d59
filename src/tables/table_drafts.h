#pragma once
// The small stores of the table store that keep a till's work safe and say who is working:
//  - the draft of every open ticket ("app.orderDrafts", "app.orderDraftsAt"), saved on each change, and the lines
//    found after a restart that wait for a screen's recovery question;
//  - the parked tickets ("app.heldTickets"), saved on each change, so that a ticket put aside survives a restart;
//  - the journal of the orders this till sent ("app.orderJournal"), three days and at most 150 entries;
//  - the staff on shift and the one serving now ("app.onShift", "app.currentStaff");
//  - the guests and the allergens of each seat of a table ("tables.meta").
// A draft key is a tab's id, or "__counter__" for the counter's ticket; guests and allergens use the same key.

#include "core/domain/json.h"
#include "core/domain/order_payload.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_values.h"
#include "tables/ordered_map.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

class TableDrafts {
 public:
  static constexpr const char* kDraftsKey = "app.orderDrafts";
  static constexpr const char* kDraftsAtKey = "app.orderDraftsAt";
  // The identity of each draft's ticket, with the lines it was made for: {key: {"id", "lines"}}. Optional: drafts
  // kept without it load as they are, their tickets then given one when they are first charged.
  static constexpr const char* kBasketsKey = "app.orderDraftBaskets";
  static constexpr const char* kHeldKey = "app.heldTickets";
  static constexpr const char* kJournalKey = "app.orderJournal";
  static constexpr const char* kCurrentStaffKey = "app.currentStaff";
  static constexpr const char* kOnShiftKey = "app.onShift";
  static constexpr const char* kMetaKey = "tables.meta";
  static constexpr const char* kCounterKey = "__counter__";
  static constexpr int kJournalLimit = 150;
  static constexpr std::int64_t kKeepMs = 259'200'000;  // three days

  using Notify = std::function<void()>;
  using ActiveItems = std::function<QList<MenuItem>()>;

  TableDrafts(Preferences& prefs, const Clock& clock, DevLog& log, Notify notify);

  // --- drafts and recovery ---------------------------------------------------------------------------------------
  std::optional<QList<PosLine>> draftFor(const QString& key) const;
  // An empty list removes the key's draft. Written at once; never fails.
  void saveDraft(const QString& key, QList<PosLine> lines);
  bool hasRecovered(const QString& key) const { return recovered_.contains(key); }
  // The lines waiting for the key's question, left where they are.
  std::optional<QList<PosLine>> recoveredFor(const QString& key) const;
  bool claimRecoveryQuestion(const QString& key);
  void releaseRecoveryQuestion(const QString& key) { claimed_.remove(key); }
  std::optional<QList<PosLine>> acceptRecovered(const QString& key);
  void discardRecovered(const QString& key);
  // Reads the stored drafts (start-up): three days old or more are deleted unread. Then resolves them.
  void loadDrafts();
  // Turns the stored lines into lines once the menu has items; true while stored lines still wait for a menu.
  bool resolveDrafts();
  bool waitingForMenu() const { return !raw_.empty() || !rawHeld_.empty(); }
  void setActiveItems(ActiveItems items) { activeItems_ = std::move(items); }
  // Moves a table's draft to another key (a table moved) unless the new key has one; true when moved.
  bool moveDraft(const QString& from, const QString& to);
  void forgetDraft(const QString& key);
  void writeDrafts();
  // The identity of the key's ticket holding `lines`, the same for as long as its lines stay the same (across a
  // restart as well): a ticket with other lines, or a new ticket once the key's draft was removed, gets a new one.
  // Handed to the store before it returns (await the store's write to have it on disk).
  QString basketFor(const QString& key, const QList<PosLine>& lines);

  // --- parked tickets --------------------------------------------------------------------------------------------
  // Written at once; never fails.
  void saveHeld(const QList<HeldTicket>& held);
  // The parked tickets read back (once their items are known), taken out of here.
  QList<HeldTicket> takeHeld();

  // --- journal ---------------------------------------------------------------------------------------------------
  // Adds a sent order once (by its client order id), made now or at `madeAtMs` (in its place among the newer and
  // older ones; none at all when it is older than the journal keeps).
  void journalAdd(const OrderPayload& payload, std::optional<std::int64_t> madeAtMs = std::nullopt);
  void loadJournal();
  QStringList journalCids(int count, int offset) const;
  std::vector<Json> journalPayloads(const QStringList& cids) const;
  std::vector<Json> journalToday(const QDateTime& from, const QDateTime& to) const;
  const std::vector<Json>& journal() const { return journal_; }
  void clearJournal();

  // --- staff -----------------------------------------------------------------------------------------------------
  void loadStaff();
  const std::optional<QString>& currentStaff() const { return current_; }
  const QStringList& onShift() const { return onShift_; }
  void setStaff(std::optional<QString> name);
  void endShiftFor(const QString& name);
  // Forgets the serving name (it is not among the shop's staff).
  void dropCurrentStaff();
  void clearStaff();

  // --- guests and allergens ----------------------------------------------------------------------------------------
  void loadMeta();
  void saveMeta();
  int guestsOf(const QString& key) const;
  void setGuests(const QString& key, int count);
  void toggleAllergen(const QString& key, int seat, const QString& name);
  QStringList allergensOf(const QString& key, int seat) const;
  QStringList allergensForTab(const QString& key) const;
  QStringList lineAllergens(const QString& key, int seat) const;

 private:
  using Seats = std::vector<std::pair<int, QStringList>>;

  Preferences& prefs_;
  const Clock& clock_;
  DevLog& log_;
  Notify notify_;
  ActiveItems activeItems_;

  tables::OrderedMap<QList<PosLine>> drafts_;
  // Each draft's lines as JSON text, made when they changed.
  QHash<QString, std::string> draftText_;
  tables::OrderedMap<QList<PosLine>> recovered_;
  struct Basket {
    QString id;
    std::string lines;  // the lines it was made for, as JSON text
  };
  QHash<QString, Basket> baskets_;
  void dropBasket(const QString& key);
  void writeBaskets();
  QSet<QString> claimed_;
  tables::OrderedMap<std::vector<Json>> raw_;
  std::vector<Json> rawHeld_;
  QList<HeldTicket> heldBack_;
  std::vector<Json> journal_;  // newest first
  std::optional<QString> current_;
  QStringList onShift_;
  tables::OrderedMap<int> guests_;
  tables::OrderedMap<Seats> allergens_;
};

}  // namespace tavrin
