/*
 * Works out the settings' texts, choices and checks in free functions that keep nothing between
 * calls but constant lists. Server refusals are read through objectOf, and the PIN form goes
 * through digitsOnly. The floor editor builds upwards: small readers take the number, seats and
 * room from one table's JSON, and roomCards groups and sorts the tables with them. Those readers
 * answer a missing or unusable field with a default instead of failing, so one odd table does not
 * stop the plan from being listed.
 */
#include "roles/terminal/settings/settings_rules.h"


#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin::settings_rules {

namespace {

const QString kEmDash = QStringLiteral("—");

// The answer as a JSON object, when it is one (peer limits: a few KB are expected).
std::optional<Json> objectOf(const QByteArray& body) {
  // The view borrows the bytes of body without copying them. Valid JSON that is not an object,
  // such as a list, also gives none, so callers can look up fields without checking the type
  // again.
  auto json = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

}  // namespace

// --- the frame -------------------------------------------------------------------------------------------------

QString orDash(const QString& text) { return text.isEmpty() ? kEmDash : text; }

QString runsTheRoom(const QString& realtime) {
  return realtime == QLatin1String("hostWs") ? QStringLiteral("Yes — this is the hub") : QStringLiteral("No");
}

QString buildLabel(int build) { return build > 0 ? QStringLiteral("Build ") + QString::number(build) : QString(); }

QString screenText(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  // Removed once and only at the start: "Exception: Exception: x" becomes "Exception: x".
  if (text.startsWith(prefix)) text.remove(0, prefix.size());
  return text;
}

// --- "The room" ------------------------------------------------------------------------------------------------

bool sameSubnet(const QString& a, const QString& b) {
  const QStringList x = a.split(QLatin1Char('.'));
  const QStringList y = b.split(QLatin1Char('.'));
  // A host name such as "hub" splits into one part, so it counts as another network even if it
  // leads to a near machine.
  if (x.size() != 4 || y.size() != 4) return false;
  // Stops after three parts, which amounts to a 24-bit network mask: addresses ending in 5 and 200
  // match when the rest is equal. The parts are compared as text, so "01" and "1" differ.
  for (int i = 0; i < 3; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

const QList<FeedMode>& feedModes() {
  // Built on the first call and kept, so the returned reference stays valid. The order matters
  // beyond the display: lockedWording falls back to the first entry.
  static const QList<FeedMode> modes{
      {QStringLiteral("lan-online"), QStringLiteral("Room first, internet behind it"),
       QStringLiteral("The usual. Instant off the hub, and the records fill in anything it has not got."),
       QStringLiteral("the room, then the internet")},
      {QStringLiteral("online-lan"), QStringLiteral("Internet first, room behind it"),
       QStringLiteral("For a till that trusts the records over the shop — the hub still answers when the line is "
                      "down."),
       QStringLiteral("the internet, then the room")},
      {QStringLiteral("lan"), QStringLiteral("Room only"),
       QStringLiteral("Nothing is asked of the internet, so a shop with its line cut behaves exactly as it does "
                      "with the line up."),
       QStringLiteral("the room only")},
      {QStringLiteral("online"), QStringLiteral("Internet only"),
       QStringLiteral("For a till that is not in the shop, or a room whose hub is being worked on."),
       QStringLiteral("the internet only")},
  };
  return modes;
}

QString lockedWording(const QString& mode) {
  for (const FeedMode& m : feedModes())
    if (m.value == mode) return m.locked;
  // Also reached with an empty mode, which is what the room section passes when it has no feed.
  return feedModes().first().locked;
}

ToneText connectedRow(bool linked, bool usesLan) {
  // The link is looked at first. A missing link is bad only for a till that uses the hub;
  // otherwise the row stays neutral.
  if (linked) return {QStringLiteral("Yes — live off the hub"), Tone::good};
  if (usesLan) return {QStringLiteral("No — using the internet"), Tone::bad};
  return {QStringLiteral("Not used"), Tone::plain};
}

ToneText sameNetworkRow(const QString& ownAddress, const QString& hubHost) {
  if (sameSubnet(ownAddress, hubHost)) return {QStringLiteral("Yes"), Tone::good};
  return {QStringLiteral("No — check which wifi each is on"), Tone::bad};
}

QHash<QString, int> ordersByDevice(const QStringList& deviceNames) {
  QHash<QString, int> counts;
  // A new key starts at 0 before it is raised. " Bar" and "bar" share one key and give 2; ordersOf
  // must prepare its name in the same way or it would miss the key.
  for (const QString& d : deviceNames) ++counts[d.trimmed().toLower()];
  return counts;
}

int ordersOf(const QHash<QString, int>& byDevice, const QString& screenName) {
  const QString name = screenName.trimmed().toLower();
  // Blank device names are counted under the empty key, and this check keeps a nameless screen
  // from being given those orders. A name without orders gives 0.
  return name.isEmpty() ? 0 : byDevice.value(name);
}

QString ordersToday(int n) {
  if (n <= 0) return QStringLiteral("no orders yet");
  if (n == 1) return QStringLiteral("1 order today");
  return QString::number(n) + QStringLiteral(" orders today");
}

QString roleIcon(const QString& role) {
  if (role == QLatin1String("kiosk")) return QStringLiteral("kiosk");
  if (role == QLatin1String("kitchen")) return QStringLiteral("kitchen");
  if (role == QLatin1String("status-board")) return QStringLiteral("board");
  if (role == QLatin1String("pos")) return QStringLiteral("till");
  return QStringLiteral("device");
}

QString screenLine(const QString& role, const QString& station) {
  QStringList parts;
  if (!role.isEmpty()) parts << role;
  if (!station.isEmpty()) parts << station;
  return parts.join(QStringLiteral(" · "));
}

// --- "Staff" ---------------------------------------------------------------------------------------------------

const QList<PaperChoice>& invoiceChoices() {
  static const QList<PaperChoice> choices{
      {QStringLiteral("auto"), QStringLiteral("On payment"), QStringLiteral("Prints itself when the money is taken.")},
      {QStringLiteral("ask"), QStringLiteral("When asked"),
       QStringLiteral("Only when somebody presses PRINT INVOICE.")},
      {QStringLiteral("off"), QStringLiteral("Never"), QStringLiteral("No receipt printer on this counter.")},
  };
  return choices;
}

QString pinListEntry(const QString& name, const QString& role) {
  const bool boss = role == QLatin1String("manager") || role == QLatin1String("owner");
  return boss ? name + QStringLiteral("  ·  manager") : name;
}

namespace {
bool digitsOnly(const QString& text, int digits) {
  if (text.size() != digits) return false;
  // The range is compared directly because QChar::isDigit would also accept the digits of other
  // scripts.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}  // namespace

bool pinFormComplete(const QString& current, const QString& next, const QString& repeat, int digits) {
  // The repeat needs no digit check of its own, since it must equal the new PIN that has just
  // passed one.
  return digitsOnly(current, digits) && digitsOnly(next, digits) && repeat == next;
}

bool pinsDiffer(const QString& next, const QString& repeat) {
  // An empty field keeps the message away, but a half-typed repeat already counts as different:
  // "1234" and "12" give true.
  return !next.isEmpty() && !repeat.isEmpty() && next != repeat;
}

QString pinRefusal(int status, const QByteArray& body) {
  if (auto json = objectOf(body)) {
    // The field's presence decides here, whatever its type; sensorKeyRefusal asks for more.
    if (const Json* m = jr::field(*json, "message")) return jr::textOf(*m);
  }
  return QStringLiteral("That did not work (%1).").arg(status);
}

// --- "The shop" ------------------------------------------------------------------------------------------------

QList<int> kioskHourChoices(int current) {
  QList<int> hours{-1, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3};
  // Keeps the hour in force among the choices: 17 is added as a twelfth entry, while 22 leaves the
  // eleven as they are.
  if (!hours.contains(current)) hours << current;
  return hours;
}

QString kioskHourLabel(int hour) {
  if (hour == -1) return QStringLiteral("Never");
  // Padded with a zero to two digits, so 3 gives "03:00".
  return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString customiseLine(int hidden) {
  if (hidden <= 0) return QStringLiteral("Hide the keys and tabs this till never uses. Everything is shown.");
  return QString::number(hidden) + QStringLiteral(" hidden on this till. Tap to change.");
}

QString sensorKeyRefusal(int status, const QByteArray& body) {
  if (auto json = objectOf(body)) {
    const Json* m = jr::field(*json, "message");
    // A message that is empty or not a text falls through to the line with the status, so the
    // notice is not left blank.
    if (m && m->is_string() && !m->get_ref<const std::string&>().empty()) return jr::textOf(*m);
  }
  return QStringLiteral("The key was not saved (%1)").arg(status);
}

// --- "Payments" ------------------------------------------------------------------------------------------------

QString solinCardLine(const QString& provider, const QString& terminalId) {
  // The provider is decided before the terminal is looked at, so a terminal id still stored does
  // not bring up the Dojo line for the other two.
  if (provider == QLatin1String("zettle")) return QStringLiteral("Zettle, written down by hand on this device");
  if (provider == QLatin1String("other")) return QStringLiteral("Your own machine, written down by hand");
  if (!terminalId.isEmpty()) return QStringLiteral("Dojo: card payments go to machine ") + terminalId;
  return QStringLiteral("Dojo: add your key and choose your card machine");
}

QString cardRow(bool readerActive, bool solin, const QString& terminalId) {
  // Dojo counts only when the till is stand-alone and a terminal is chosen. If the in-app reader
  // is active as well, the row names Dojo.
  const bool dojo = solin && !terminalId.isEmpty();
  if (readerActive || dojo)
    return QStringLiteral("Goes to the card reader (") + (dojo ? QStringLiteral("Dojo") : QStringLiteral("Zettle")) +
           QLatin1Char(')');
  return QStringLiteral("Recorded by hand — no terminal on this device");
}

QStringList backupLines(bool warning, const QString& notice, const QString& statusLine) {
  QStringList lines;
  if (warning) lines << QString::fromUtf8(kBackupWarning);
  if (!notice.isEmpty()) lines << notice;
  // Added even when empty, so the list has at least one entry.
  lines << statusLine;
  return lines;
}

// --- the floor editor ------------------------------------------------------------------------------------------

QString tableNumberText(const Json& table) {
  const Json* n = jr::field(table, "tableNumber");
  return n ? jr::textOf(*n) : QString();
}

int seatsOf(const Json& table) {
  const Json* s = jr::field(table, "seats");
  if (!s || !s->is_number()) return 4;
  // Infinity and NaN are numbers by type but have no whole value, so they take the default before
  // the conversion below.
  if (s->is_number_float() && !std::isfinite(s->get<double>())) return 4;
  // A negative count becomes 0: -2 gives max(0, -2) = 0.
  return std::max(0, jr::clampToInt(double(*jr::integer(table, {"seats"}))));
}

std::int64_t numberValue(const Json& table) {
  const Json* n = jr::field(table, "tableNumber");
  if (!n) return 0;
  if (n->is_number_integer()) {
    // is_number_integer is true for unsigned values too. One above the signed maximum is capped,
    // because a plain cast could turn it negative and sort the table first.
    if (n->is_number_unsigned())
      return std::int64_t(std::min<std::uint64_t>(n->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    return n->get<std::int64_t>();
  }
  if (n->is_number_float()) {
    const double d = n->get<double>();
    // 12.0 is taken as 12, while 12.5 is no whole number and gives 0.
    if (!std::isfinite(d) || d != std::trunc(d)) return 0;
    return jr::clampToInt64(d);
  }
  if (n->is_string()) {
    bool ok = false;
    // The whole text has to be a number: " 12 " gives 12, but "12a" gives 0. A sign is accepted,
    // so "-3" gives -3.
    const qlonglong v = jr::qs(n->get_ref<const std::string&>()).trimmed().toLongLong(&ok);
    return ok ? std::int64_t(v) : 0;
  }
  return 0;
}

QString roomOf(const Json& table) {
  const Json* r = jr::field(table, "room");
  return r ? jr::textOf(*r).trimmed() : QString();
}

QStringList roomsOf(const std::vector<Json>& tables) {
  QStringList rooms;
  for (const Json& t : tables) {
    const QString r = roomOf(t);
    // The comparison minds upper and lower case, so "Bar" and "bar" are two rooms.
    if (!r.isEmpty() && !rooms.contains(r)) rooms << r;
  }
  std::sort(rooms.begin(), rooms.end());  // by the characters' codes
  return rooms;
}

std::vector<RoomCard> roomCards(const std::vector<Json>& tables) {
  std::vector<RoomCard> cards;
  // Collects the positions of one room's tables, not the tables themselves, so a card fits only
  // the list it was made from and is out of date once that list is reordered.
  auto cardOf = [&](const QString& room) {
    RoomCard card{room, {}};
    for (int i = 0; i < int(tables.size()); ++i)
      if (roomOf(tables[std::size_t(i)]) == room) card.rows.push_back(i);
    // Stable, so tables with equal numbers keep their order in the list, and names without a
    // number count as 0 and come before positive numbers. Tables "5", "Bar", "2", "Patio" give the
    // rows 1, 3, 2, 0.
    std::stable_sort(card.rows.begin(), card.rows.end(), [&](int a, int b) {
      return numberValue(tables[std::size_t(a)]) < numberValue(tables[std::size_t(b)]);
    });
    return card;
  };
  for (const QString& room : roomsOf(tables)) cards.push_back(cardOf(room));
  // roomsOf leaves out the empty room, so these tables need a pass of their own; with it, each
  // table lands on exactly one card.
  RoomCard none = cardOf(QString());
  if (!none.rows.empty()) cards.push_back(std::move(none));
  return cards;
}

QString tableCount(int n) {
  return QString::number(n) + (n == 1 ? QStringLiteral(" table") : QStringLiteral(" tables"));
}

QString chipText(const Json& table) {
  return tableNumberText(table) + QStringLiteral("  ·  ") + QString::number(seatsOf(table)) + QLatin1Char('p');
}

std::optional<std::int64_t> readWhole(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  // Leading zeros add nothing: only the digits after them are bounded (10^15 has 16).
  qsizetype first = 0;
  while (first < t.size() - 1 && t.at(first) == QLatin1Char('0')) ++first;
  const QStringView digits = QStringView(t).sliced(first);
  // Sixteen digits fit easily in 64 bits, so the conversion cannot overflow, and the next check
  // sets the exact bound. The loop above spares the last digit: "000" is read as 0, not as an
  // empty text.
  if (digits.size() > 16) return std::nullopt;
  const std::int64_t v = digits.toLongLong();
  if (v > std::int64_t(1000000000000000)) return std::nullopt;
  return v;
}

QStringList runNumbers(const QString& from, const QString& to, const QStringList& onThePlan) {
  const std::int64_t first = readWhole(from).value_or(1);
  // An empty "To" makes a run of one: "5" and "" give just 5. With both empty the run is 1, and a
  // "To" below "From" gives none.
  const std::int64_t last = readWhole(to).value_or(first);
  QStringList numbers;
  // The limit is on the numbers looked at, not on those added: from 1 to 500 with 1 to 10 on the
  // plan, it stops after 200 and returns the 190 from 11 on.
  for (std::int64_t k = first; k <= last && k - first < kRunLimit; ++k) {
    const QString text = QString::number(k);
    // Compared as text without leading zeros, so a "From" of "007" is looked up as "7".
    if (!onThePlan.contains(text)) numbers << text;
  }
  return numbers;
}

QString addedText(int n) {
  if (n <= 0) return QStringLiteral("Those numbers are already on the plan");
  return tableCount(n) + QStringLiteral(" added");
}

// --- the people ------------------------------------------------------------------------------------------------

QString badgeOf(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane, such as an emoji, takes two units; taking one would leave
  // half a character. Capitals can be longer than the letter: "ß" becomes "SS".
  const int n = name.size() >= 2 && name[0].isHighSurrogate() && name[1].isLowSurrogate() ? 2 : 1;
  return name.left(n).toUpper();
}

QString personLine(const QString& role, bool hasPin) {
  return role + QStringLiteral("  ·  ") + (hasPin ? QStringLiteral("PIN set") : QStringLiteral("still on the default PIN"));
}

QString addPersonLine(bool manager, const QString& bossPin, const QString& staffPin) {
  // The digit counts are fixed words in the two texts and are not taken from the PINs passed in,
  // so a change of PIN length has to be made here too.
  if (manager)
    return QStringLiteral("They sign in with a six-digit PIN. It starts as ") + bossPin +
           QStringLiteral(" and they change it at the pad.");
  return QStringLiteral("They sign in with a four-digit PIN. It starts as ") + staffPin +
         QStringLiteral(" and they change it at the pad.");
}

QString randomPassword(int length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Less one for the closing zero byte of the literal, which must not be drawn. That leaves 62
  // characters, and bounded(62) gives 0 to 61.
  constexpr int kCount = int(sizeof(kAlphabet)) - 1;
  QString out;
  out.reserve(length);
  // Draws from the operating system's source, not from a seeded generator whose sequence could be
  // repeated. The object is shared and belongs to Qt, so it is not deleted here.
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) out += QLatin1Char(kAlphabet[random->bounded(kCount)]);
  return out;
}

}  // namespace tavrin::settings_rules
