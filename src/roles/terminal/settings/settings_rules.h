#pragma once
// The till settings' rules without a screen: what each row says, the feed modes and their wording, the network
// check, the screens' order counts, the card lines, the kiosk hours, the PIN dialog's check, and the floor editor's
// rooms, table order and runs of new tables. Plain values in, plain values out: nothing here touches the network,
// the preferences or QML.

#include "core/domain/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::settings_rules {

// --- the frame and "This till" --------------------------------------------------------------------------------
// "—" for an empty text.
QString orDash(const QString& text);
// "Yes — this is the hub" for the realtime mode "hostWs", "No" for every other.
QString runsTheRoom(const QString& realtime);
// "Build " and the number when above 0, else "".
QString buildLabel(int build);
// A failure's text for the screen: without its first "Exception: ".
QString screenText(QString text);

// --- "The room" ------------------------------------------------------------------------------------------------
// Both texts are dotted addresses of exactly four parts and their first three parts are equal, text for text.
bool sameSubnet(const QString& a, const QString& b);

struct FeedMode {
  QString value;
  QString title;
  QString why;
  QString locked;  // the wording of the line shown while no manager is signed in
};
// The four modes in the order offered.
const QList<FeedMode>& feedModes();
// The locked wording of `mode`; an unknown mode reads as the first.
QString lockedWording(const QString& mode);

enum class Tone { plain, good, bad };
struct ToneText {
  QString text;
  Tone tone = Tone::plain;
  bool operator==(const ToneText&) const = default;
};
// The "Connected" row: linked to the hub, else whether this till uses the hub at all.
ToneText connectedRow(bool linked, bool usesLan);
// The "Same network" row for this machine's address and the hub's host.
ToneText sameNetworkRow(const QString& ownAddress, const QString& hubHost);
// The day's orders counted per device name, trimmed and in lower case (one pass over the orders).
QHash<QString, int> ordersByDevice(const QStringList& deviceNames);
// The orders of the screen whose name, trimmed and in lower case, is the device's; none for an empty name.
int ordersOf(const QHash<QString, int>& byDevice, const QString& screenName);
// "no orders yet", "1 order today", "<n> orders today".
QString ordersToday(int n);
// The role's icon name: "kiosk", "kitchen", "board", "till" or "device".
QString roleIcon(const QString& role);
// The role and the station, each only when not empty, joined by " · ".
QString screenLine(const QString& role, const QString& station);

// --- "Staff" ---------------------------------------------------------------------------------------------------
struct PaperChoice {
  QString value;
  QString title;
  QString subtitle;
};
// "auto", "ask" and "off", in that order.
const QList<PaperChoice>& invoiceChoices();
// The entry of the "Whose PIN?" list: the name, and "  ·  manager" for a manager or owner.
QString pinListEntry(const QString& name, const QString& role);
// "Change it" may be pressed: the PIN in use and the new one have exactly `digits` digits, the repeat equals it.
bool pinFormComplete(const QString& current, const QString& next, const QString& repeat, int digits);
// "The two do not match." shows: both are typed and differ.
bool pinsDiffer(const QString& next, const QString& repeat);
// The red notice of a PIN change the server did not take: its "message" when the answer is a JSON object with one,
// else "That did not work (<status>)." (also for an answer that is not JSON).
QString pinRefusal(int status, const QByteArray& body);

// --- "The shop" ------------------------------------------------------------------------------------------------
// -1, 18 … 23, 0 … 3, and `current` last when it is not among them.
QList<int> kioskHourChoices(int current);
// "Never" for -1, else the hour in two digits and ":00".
QString kioskHourLabel(int hour);
// The "Customise the screen" subtitle for the number of hidden keys and tabs.
QString customiseLine(int hidden);
// The sensor key's refusal: the answer's "message" when it is a non-empty text of a JSON object, else
// "The key was not saved (<status>)".
QString sensorKeyRefusal(int status, const QByteArray& body);

// --- "Payments" ------------------------------------------------------------------------------------------------
// The stand-alone "Card machine" subtitle for the account's card provider and the chosen terminal.
QString solinCardLine(const QString& provider, const QString& terminalId);
// The "Card" row: the in-app reader's provider is active, or a stand-alone till has a terminal chosen.
QString cardRow(bool readerActive, bool solin, const QString& terminalId);
// The backup tile's subtitle lines, in order: the 30-day warning, the notice, the status line.
QStringList backupLines(bool warning, const QString& notice, const QString& statusLine);
inline constexpr const char* kBackupWarning =
    "This till has not reached Tavrin for over 30 days, so your sales are not backed up. Connect it to the internet "
    "and close the day. You can keep selling as normal.";

// --- the floor editor ------------------------------------------------------------------------------------------
// A table's number as text (a number or a text in the answer).
QString tableNumberText(const Json& table);
// The table's seats: a whole number clamped into 0 … 2^31-1; 4 when absent or not a number.
int seatsOf(const Json& table);
// The table's number read as a whole number, for ordering; 0 when it is not one ("Bar").
std::int64_t numberValue(const Json& table);
// The table's room, trimmed; "" when absent or empty.
QString roomOf(const Json& table);
// The distinct non-empty trimmed rooms, sorted by their characters' codes.
QStringList roomsOf(const std::vector<Json>& tables);

struct RoomCard {
  QString room;          // "" for the tables without a room
  std::vector<int> rows;  // indexes into the table list, in table order
};
// One card per room in the rooms' order, then one for the tables without a room when there is any.
std::vector<RoomCard> roomCards(const std::vector<Json>& tables);
// "<n> table" or "<n> tables".
QString tableCount(int n);
// "<number>  ·  <seats>p".
QString chipText(const Json& table);

// A typed field read as a whole number: trimmed ASCII digits only, within 0 … 10^15; none otherwise.
std::optional<std::int64_t> readWhole(const QString& text);
inline constexpr int kRunLimit = 200;
// The numbers a run adds: from "From" (1 when not a number) to "To" (the first when not a number), at most 200 of
// the range looked at, those already on the plan left out.
QStringList runNumbers(const QString& from, const QString& to, const QStringList& onThePlan);
// "<n> table added", "<n> tables added", or "Those numbers are already on the plan".
QString addedText(int n);

// --- the people ------------------------------------------------------------------------------------------------
// The first letter of the name in capitals, "?" for an empty name.
QString badgeOf(const QString& name);
// "<role>  ·  PIN set" or "<role>  ·  still on the default PIN".
QString personLine(const QString& role, bool hasPin);
// The grey line under the role choice of "Add somebody".
QString addPersonLine(bool manager, const QString& bossPin, const QString& staffPin);
// `length` letters and digits from the system's secure random source.
QString randomPassword(int length = 16);

}  // namespace tavrin::settings_rules
