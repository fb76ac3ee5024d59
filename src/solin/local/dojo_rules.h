#pragma once
// The plain rules of the stand-alone shop's Dojo card-terminal client, free of the network: the API base and the
// references it hands out, identifiers and amounts, how the provider's terminals, terminal sessions and payment
// intents read as the till's terminal read, the card receipt lines, the provider's own words and the refusal
// texts, and the key and merchant-id (MID) checks.
//
// Provider answers are read leniently: a field of the wrong kind counts as absent, so an odd answer reads as "not
// finished" or as an empty list, never as a failure.

#include "core/domain/json.h"

#include <QLatin1StringView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::dojo {

// The fixed start of every Dojo secret API key, shown in the key field's hint and in the key texts.
inline constexpr QLatin1StringView kSecretKeyPrefix{"sk_"};
// The provider's API base when the build or the environment names none.
inline constexpr QLatin1StringView kDefaultApiBase{"https://api.dojo.tech"};
// The API version every request names.
inline constexpr const char* kApiVersion = "2024-02-05";
// An error's text in an answer is cut to this many characters; a provider message in a log detail to kLogText.
inline constexpr int kAnswerText = 160;
inline constexpr int kLogText = 200;

inline const QString kNoKey =
    QStringLiteral("This shop has no Connect key saved. Add your Dojo API key under Card machine.");
inline const QString kKeyRefused =
    QStringLiteral("Dojo did not accept this shop's API key. Check the key under Card machine.");
inline const QString kNotOurs = QStringLiteral("That is not one of this shop's transactions.");
inline const QString kBusy = QStringLiteral("The terminal is still finishing the last payment. Try again in a moment.");
inline const QString kAlreadyPaid =
    QStringLiteral("The previous payment on this terminal completed. Do not take another.");

// --- the base and references -------------------------------------------------------------------------------------

// "https://" and a host (a port may follow), without a path, query, fragment or user: the base without a
// trailing "/"; none for anything else.
std::optional<QString> apiBase(const QString& text);

// 1 to 128 characters, each a letter A-Z or a-z, a digit, "_" or "-".
bool isId(const QString& text);

// A reference of this shop: it begins with the base and "/", parses as an address whose scheme is https and whose
// host and port are the base's, has no query and no user, its path is "/payment-intents/" or "/terminal-sessions/"
// and an id, and what follows "#" (when anything does) is an id. "..", "%2F" and over-long ids are no ids, so a
// reference can only ever name one of the provider's own objects.
bool ownsAt(const QString& base, const QString& at);

// The two references that the client hands out: a sale's names its payment intent, a refund's its session.
QString saleAt(const QString& base, const QString& intentId, const QString& sessionId);
QString refundAt(const QString& base, const QString& sessionId);

// --- amounts -----------------------------------------------------------------------------------------------------

// The amount (major units) in minor units, half away from zero, clamped to the integer range.
std::int64_t minor(double amount);
// "GBP" for an empty currency.
QString currencyOr(const QString& currency);
// Dojo's amount object: {"value": minor units, "currencyCode": the currency}.
Json amountObject(std::int64_t minorUnits, const QString& currency);

// --- answers -----------------------------------------------------------------------------------------------------

// The provider's own words in an answer body: the first of "detail", "Detail", "message", "Message", "title" and
// "Title" that is not empty once trimmed, less its closing full stops; "" when none.
QString said(const Json& body);
// The refusal of a request that the provider found invalid.
QString badRequest(const QString& said);
// The first `count` characters of a text.
QString cut(const QString& text, int count = kAnswerText);

// Why a payment intent could not be made, by the provider's status (also a 2xx answer without an id).
QString intentRefusal(int status, const QString& said);
// Why a terminal session would not start.
QString sessionRefusal(int status, const QString& said, const QString& terminalId);
// Why a cancel was refused.
QString cancelRefusal(int status, const QString& said);

// --- the machines ------------------------------------------------------------------------------------------------

// The provider's terminal status as the till shows it: "Available" → "AVAILABLE", "InUse" → "BUSY", "Offline" →
// "OFFLINE", any other in capitals, empty → "UNKNOWN".
QString terminalStatus(const QString& status);
// The machine list of a "/terminals" answer (anything but a list lists nothing): {"tpi", "apiId", "status",
// "name": "", "updatedAt"} each, in the provider's order; a machine without any id is left out.
std::vector<Json> terminalList(const Json& body);

// --- reads -------------------------------------------------------------------------------------------------------

// The card receipt lines of the provider's receipt lines (the printing's card-receipt form).
Json cardReceipt(const Json& lines);

// The payment intent a session is linked to ("" when none).
QString linkedIntent(const Json& session);
// Whether the session's mapping needs the linked intent's status: a captured session, or an expired sale with an
// intent to look at.
bool wantsIntentStatus(const Json& session);

struct SessionRead {
  Json read;
  // A cancelled sale whose intent should be deleted at the provider.
  bool deleteIntent = false;
};
// A session object as the terminal read. `intentStatus` is the linked intent's status where one was looked up
// ("Deleted" for an intent the provider no longer has, "" when none could be had).
SessionRead readSession(const QString& sessionId, const Json& session, const QString& intentStatus);
// A payment intent object as the terminal read.
Json readIntent(const Json& intent);
// What is read when neither a session nor an intent could be: still under way, or out of reach.
Json inProgress(const QString& sessionId);
Json unreachable();

// --- keys and MIDs -----------------------------------------------------------------------------------------------

// `text` with every appearance of the key (letters compared without case) written as "…" and its last four
// characters; unchanged for an empty key.
QString maskKey(const QString& text, const QString& key);
// The same over a whole answer body: every text, and every name in a map, that holds the key.
void maskKey(Json& body, const QString& key);

// The key a typed text holds: without any white space, 12 to 256 characters, each a letter, a digit, "_", "-" or
// "."; none otherwise.
std::optional<QString> cleanKey(const QString& text);
// The last four characters of a key of at least four; none otherwise.
std::optional<QString> keyEnding(const QString& key);
// The digits of a text.
QString digitsOf(const QString& text);
// The MID printed on a card receipt (digits, masked digits as "*"), when a line names one.
std::optional<QString> midOnReceipt(const Json& lines);
// "matched", "differs", "notFound" or "noMid": the account's MID against the receipt's.
QString compareMid(const QString& accountMid, const std::optional<QString>& receiptMid);

}  // namespace tavrin::dojo
