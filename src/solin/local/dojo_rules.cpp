/*
 * Holds the rules for talking to the provider as free functions without network access or stored
 * state: they check addresses and ids, build amounts, word refusals and turn provider JSON into
 * the till's JSON. A terminal session goes through wantsIntentStatus, which tells whether the
 * linked intent's status matters, and then through readSession, which settles the outcome with
 * that status. Provider fields are read through small helpers that give empty values for missing
 * or wrongly shaped fields, so a partial answer still gives a complete read. The same helpers
 * serve the key masking and the comparison of a receipt's merchant number with the account's.
 */
#include "solin/local/dojo_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace tavrin::dojo {

namespace {

// Compares ASCII ranges by hand, because QChar's own letter and digit tests also accept accented
// letters and other scripts' digits, which must not get into an address.
bool idChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

bool keyChar(QChar c) { return idChar(c) || c == QLatin1Char('.'); }

// A field of a provider's object: its text when it is present and not a list or a map, else "".
QString textAt(const Json& obj, std::string_view key) {
  const Json* v = jr::field(obj, key);
  if (!v || v->is_object() || v->is_array()) return {};
  return jr::textOf(*v);
}

// A field as text, or null when absent or empty.
Json textOrNull(const Json& obj, std::string_view key) {
  const QString t = textAt(obj, key);
  return t.isEmpty() ? Json() : Json(jr::ss(t));
}

// A field that is a map, else an empty one.
const Json& mapAt(const Json& obj, std::string_view key) {
  // Shared and static so that a reference can be returned; lookups can then be nested through
  // missing levels, each giving the empty map.
  static const Json empty = Json::object();
  const Json* v = jr::field(obj, key);
  return v && v->is_object() ? *v : empty;
}

// Minor units read back from the provider, in major units: 0 unless a number.
double majorOf(const Json& amountObject) {
  const Json* v = jr::field(amountObject, "value");
  if (!v || !v->is_number()) return 0;
  const double value = v->get<double>();
  // The provider counts in hundredths: 1250 becomes 12.5.
  return std::isfinite(value) ? value / 100.0 : 0;
}

// Callers put their own full stop after these words, so "Amount too low." must lose its own. A
// text of nothing but stops becomes empty and counts as no words.
QString withoutClosingStops(QString text) {
  text = text.trimmed();
  while (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text.trimmed();
}

// Drops leading zeros only; "00120" becomes "120" and a text of zeros becomes "", which compareMid
// treats as no number at all.
QString stripZeros(const QString& digits) {
  qsizetype i = 0;
  while (i < digits.size() && digits.at(i) == QLatin1Char('0')) ++i;
  return digits.mid(i);
}

}  // namespace

// --- the base and references -------------------------------------------------------------------------------------

std::optional<QString> apiBase(const QString& text) {
  QString t = text.trimmed();
  while (t.endsWith(QLatin1Char('/'))) t.chop(1);
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  // The base must be a bare host with an optional port, since every path is appended to it as
  // text; a leftover path, query or fragment would end up in the middle of each address.
  if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) return std::nullopt;
  // Rebuilt from the parsed parts with the host in lower case, because ownsAt compares the base
  // with a reference letter by letter.
  QString base = QStringLiteral("https://") + url.host(QUrl::FullyEncoded).toLower();
  if (url.port() != -1) base += QLatin1Char(':') + QString::number(url.port());
  return base;
}

// An empty text is no id. Since "/", "%", "." and "#" are all excluded, a text that passes can
// stand as one path segment without escaping.
bool isId(const QString& text) {
  if (text.isEmpty() || text.size() > 128) return false;
  for (QChar c : text)
    if (!idChar(c)) return false;
  return true;
}

bool ownsAt(const QString& base, const QString& at) {
  // The "/" after the base matters: without it, a longer host name that merely begins with the
  // base would pass as the provider's.
  if (base.isEmpty() || !at.startsWith(base + QLatin1Char('/'))) return false;
  // Cut at the first "#", so a second one falls into the session part and fails isId there. A
  // reference with no session, or an empty one, is still accepted.
  const qsizetype hash = at.indexOf(QLatin1Char('#'));
  const QString address = hash < 0 ? at : at.left(hash);
  const QString session = hash < 0 ? QString() : at.mid(hash + 1);
  if (!session.isEmpty() && !isId(session)) return false;
  const QUrl url(address, QUrl::StrictMode);
  const QUrl home(base);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.hasQuery() || !url.userInfo().isEmpty())
    return false;
  // Port 443 stands in for a port not written, so an implied and an explicit default port compare
  // as equal.
  if (url.host().compare(home.host(), Qt::CaseInsensitive) != 0 || url.port(443) != home.port(443)) return false;
  // Each segment as written (still encoded): an escape or a dot makes it no id.
  const QStringList path = address.mid(base.size() + 1).split(QLatin1Char('/'));
  // Exactly two segments: a trailing "/" makes an empty third one and the reference is refused.
  if (path.size() != 2 || !isId(path.at(1))) return false;
  return path.at(0) == QLatin1String("payment-intents") || path.at(0) == QLatin1String("terminal-sessions");
}

// The address part names the intent and the part after "#" the session, so a sale's reference
// carries both ids.
QString saleAt(const QString& base, const QString& intentId, const QString& sessionId) {
  return base + QStringLiteral("/payment-intents/") + intentId + QLatin1Char('#') + sessionId;
}

// Names the session on both sides of the "#", so sessionOf works as it does for a sale while
// intentOf gives "".
QString refundAt(const QString& base, const QString& sessionId) {
  return base + QStringLiteral("/terminal-sessions/") + sessionId + QLatin1Char('#') + sessionId;
}

// --- amounts -----------------------------------------------------------------------------------------------------

std::int64_t minor(double amount) { return jr::clampToInt64(std::round(amount * 100.0)); }

QString currencyOr(const QString& currency) {
  const QString c = currency.trimmed();
  return c.isEmpty() ? QStringLiteral("GBP") : c;
}

// Expects units already converted by minor: 12.5 goes in as 1250. A blank currency is sent as GBP.
Json amountObject(std::int64_t minorUnits, const QString& currency) {
  return Json{{"value", minorUnits}, {"currencyCode", jr::ss(currencyOr(currency))}};
}

// --- answers -----------------------------------------------------------------------------------------------------

QString said(const Json& body) {
  if (!body.is_object()) return {};
  // The most specific words come first, each field in both spellings of its first letter; a field
  // that is blank once trimmed is passed over for the next.
  for (const char* key : {"detail", "Detail", "message", "Message", "title", "Title"}) {
    const QString words = withoutClosingStops(textAt(body, key));
    if (!words.isEmpty()) return words;
  }
  return {};
}

QString badRequest(const QString& said) {
  return QStringLiteral("Dojo refused the request as invalid (400)") +
         (said.isEmpty() ? QString() : QStringLiteral(": ") + said) +
         QStringLiteral(". Nothing was taken on the card. Check the amount and the card machine, then try again.");
}

QString cut(const QString& text, int count) { return text.left(count); }

// The provider's own words are used only where no fixed text fits: a 400 wraps them in badRequest,
// a refused key hides them, and any other status shows them alone, or the status number when there
// are none.
QString intentRefusal(int status, const QString& said) {
  if (status == 400) return badRequest(said);
  if (status == 401 || status == 403) return kKeyRefused;
  if (!said.isEmpty()) return said;
  return QStringLiteral("Dojo refused the payment intent (%1).").arg(status);
}

// Unlike intentRefusal, the statuses for an absent or busy machine get fixed advice naming the
// terminal, and the provider's words are dropped for them.
QString sessionRefusal(int status, const QString& said, const QString& terminalId) {
  switch (status) {
    case 400: return badRequest(said);
    case 401:
    case 403: return kKeyRefused;
    case 404:
      return QStringLiteral("Card machine ") + terminalId +
             QStringLiteral(" is unavailable. Check it is switched on and online.");
    case 409:
    case 422:
      return QStringLiteral("Card machine ") + terminalId +
             QStringLiteral(" is busy. Finish or close what is on its screen, then try again.");
    default: break;
  }
  if (!said.isEmpty()) return said;
  return QStringLiteral("The card machine refused it (%1).").arg(status);
}

// The provider's words appear only for a 400. A 422 must tell the cashier that the payment is
// still running, so that the sale is not taken for cancelled.
QString cancelRefusal(int status, const QString& said) {
  if (status == 422)
    return QStringLiteral(
        "The card machine could not cancel. The card has already been presented, so the payment carries on.");
  if (status == 400)
    return QStringLiteral("Dojo refused the cancel as invalid (400)") +
           (said.isEmpty() ? QString() : QStringLiteral(": ") + said) + QStringLiteral(". Check the card machine screen.");
  return QStringLiteral("The card machine did not take the cancel (%1).").arg(status);
}

// --- the machines ------------------------------------------------------------------------------------------------

QString terminalStatus(const QString& status) {
  if (status == QLatin1String("Available")) return QStringLiteral("AVAILABLE");
  if (status == QLatin1String("InUse")) return QStringLiteral("BUSY");
  if (status == QLatin1String("Offline")) return QStringLiteral("OFFLINE");
  if (status.isEmpty()) return QStringLiteral("UNKNOWN");
  // A state not listed above is passed on in capitals instead of being hidden: "Updating" would
  // show as "UPDATING".
  return status.toUpper();
}

std::vector<Json> terminalList(const Json& body) {
  std::vector<Json> out;
  if (!body.is_array()) return out;
  for (const Json& t : body) {
    if (!t.is_object()) continue;
    const QString apiId = textAt(t, "id");
    QString tid = textAt(mapAt(t, "properties"), "tid");
    // A machine without a "tid" is listed under its API id; one with neither could not be
    // addressed and is left out.
    if (tid.isEmpty()) tid = apiId;
    if (tid.isEmpty()) continue;
    // Handed on just as the provider sent it, or null when missing.
    const Json* updated = jr::field(t, "updatedAt");
    out.push_back(Json{{"tpi", jr::ss(tid)},
                       {"apiId", jr::ss(apiId)},
                       {"status", jr::ss(terminalStatus(textAt(t, "status")))},
                       {"name", ""},
                       {"updatedAt", updated ? *updated : Json()}});
  }
  return out;
}

// --- reads -------------------------------------------------------------------------------------------------------

Json cardReceipt(const Json& lines) {
  Json out = Json::array();
  if (!lines.is_array()) return out;
  static const Json empty = Json::object();
  for (const Json& raw : lines) {
    // An entry that is not a map is read as an empty one; it then has no line type and adds
    // nothing to the slip.
    const Json& line = raw.is_object() ? raw : empty;
    const QString type = textAt(line, "lineType");
    if (type == QLatin1String("Text")) {
      const Json& text = mapAt(line, "text");
      Json format = Json::array();
      if (const Json* bold = jr::field(text, "emphasisBold"); bold && bold->is_boolean() && bold->get<bool>())
        format.push_back("BOLD");
      if (textAt(text, "size") == QLatin1String("SizeHeader1")) format.push_back("DOUBLE_HEIGHT");
      Json made{{"type", "TEXT"}, {"value", jr::ss(textAt(text, "value"))}, {"format", std::move(format)}};
      const QString align = textAt(text, "align");
      // Only centre and right are written; for any other alignment the "align" field is left out.
      if (align == QLatin1String("AlignCenter")) made["align"] = "center";
      else if (align == QLatin1String("AlignRight")) made["align"] = "right";
      out.push_back(std::move(made));
      continue;
    }
    // The provider spells the separators this way.
    const char* plain = type == QLatin1String("NewLine")               ? "CARRIAGE_RETURN"
                        : type == QLatin1String("SingleLineSeperator") ? "LINE_SEPARATOR_SINGLE"
                        : type == QLatin1String("DoubleLineSeperator") ? "LINE_SEPARATOR_DOUBLE"
                                                                       : nullptr;
    // A line of an unknown type is dropped and the rest of the slip is kept.
    if (plain) out.push_back(Json{{"type", plain}, {"value", ""}, {"format", Json::array()}});
  }
  return out;
}

// Looks in the sale's details first and then in the matched refund's; "" when neither names an
// intent.
QString linkedIntent(const Json& session) {
  const Json& details = mapAt(session, "details");
  QString id = textAt(mapAt(details, "sale"), "paymentIntentId");
  if (id.isEmpty()) id = textAt(mapAt(details, "matchedRefund"), "paymentIntentId");
  return id;
}

namespace {

// A session that does not state its type counts as a sale, and readSession treats every other type
// as a refund.
QString kindOf(const Json& session) {
  const QString kind = textAt(mapAt(session, "details"), "sessionType");
  return kind.isEmpty() ? QStringLiteral("Sale") : kind;
}

// Prompts from the machine's latest notification. A word missing here gives "", which sends
// readSession on to byStatus.
const QHash<QString, QString>& byNotification() {
  static const QHash<QString, QString> table{
      {QStringLiteral("PresentCard"), QStringLiteral("PRESENT_CARD")},
      {QStringLiteral("ReEnterCard"), QStringLiteral("RE_PRESENT_CARD")},
      {QStringLiteral("PresentOnlyOneCard"), QStringLiteral("PRESENT_ONLY_ONE_CARD")},
      {QStringLiteral("InsertCard"), QStringLiteral("INSERT_CARD")},
      {QStringLiteral("EnterPin"), QStringLiteral("PIN_ENTRY")},
      {QStringLiteral("PleaseWait"), QStringLiteral("PLEASE_WAIT")},
      {QStringLiteral("RemoveCard"), QStringLiteral("REMOVE_CARD")},
      {QStringLiteral("Approved"), QStringLiteral("APPROVED")},
      {QStringLiteral("Declined"), QStringLiteral("DECLINED")},
      {QStringLiteral("CardUnsupported"), QStringLiteral("CARD_NOT_SUPPORTED")},
      {QStringLiteral("CardError"), QStringLiteral("CARD_ERROR")}};
  return table;
}

// The fallback for sessions whose notification is absent or unknown, used only while the session
// is not settled.
const QHash<QString, QString>& byStatus() {
  static const QHash<QString, QString> table{
      {QStringLiteral("InitiateRequested"), QStringLiteral("CONNECTING")},
      {QStringLiteral("Initiated"), QStringLiteral("TRANSACTION_STARTED")},
      {QStringLiteral("Authorized"), QStringLiteral("APPROVED")},
      {QStringLiteral("SignatureVerificationAccepted"), QStringLiteral("SIGNATURE_VERIFICATION_PROCESS_COMPLETED")},
      {QStringLiteral("SignatureVerificationRejected"), QStringLiteral("DECLINED")}};
  return table;
}

// Writes the four outcome fields together. The initial read leaves them out, so every branch of
// readSession has to come through here; a null `showing` becomes a JSON null.
void settle(Json& read, bool finished, bool ok, const char* result, const char* showing) {
  read["finished"] = finished;
  read["ok"] = ok;
  read["result"] = result;
  read["showing"] = showing ? Json(showing) : Json();
}

}  // namespace

// Must agree with readSession's use of `intentStatus`: a captured session reports it, and an
// expired sale is decided by it. An expired sale without a usable intent id has nothing to ask
// about and is read as timed out.
bool wantsIntentStatus(const Json& session) {
  const QString status = textAt(session, "status");
  if (status == QLatin1String("Captured")) return true;
  return status == QLatin1String("Expired") && kindOf(session) == QLatin1String("Sale") && isId(linkedIntent(session));
}

// Pass an empty `intentStatus` when it was not asked for or not obtained; a captured session then
// reports it as null, and an expired one as TIMED_OUT.
SessionRead readSession(const QString& sessionId, const Json& session, const QString& intentStatus) {
  const QString status = textAt(session, "status");
  const QString kind = kindOf(session);
  const bool refund = kind != QLatin1String("Sale");
  const QString intent = linkedIntent(session);
  const bool intentAddress = isId(intent);

  QString notification;
  // Only the last event in the list counts; the earlier ones are prompts already passed.
  if (const Json* events = jr::field(session, "notificationEvents"); events && events->is_array() && !events->empty())
    notification = textAt(events->back(), "notificationType");

  SessionRead out;
  Json& r = out.read;
  // Defaults for every outcome: null card details, amount 0 and an empty receipt. Only the
  // captured branch fills them in.
  r = Json{{"receipt", Json::array()},
           {"ref", jr::ss(sessionId)},
           {"auth", nullptr},
           {"card", nullptr},
           {"last4", nullptr},
           {"method", nullptr},
           {"amount", 0},
           {"status", jr::ss(status)},
           {"notification", notification.isEmpty() ? Json() : Json(jr::ss(notification))},
           {"kind", jr::ss(kind)},
           {"intent", jr::ss(intent)}};

  if (status == QLatin1String("Captured")) {
    settle(r, true, true, refund ? "REFUNDED" : "SUCCESSFUL", "APPROVED");
    // Reported for information only; a captured session is successful whatever the intent says.
    r["intentStatus"] = intentStatus.isEmpty() ? Json() : Json(jr::ss(intentStatus));
    const Json& details = mapAt(session, "paymentDetails");
    const Json& card = mapAt(details, "card");
    r["auth"] = textOrNull(details, "authCode");
    r["card"] = textOrNull(card, "cardType");
    r["last4"] = textOrNull(card, "last4PAN");
    const QString type = textAt(card, "cardType");
    r["method"] = type.isEmpty() ? "card" : jr::ss(type);
    r["amount"] = majorOf(mapAt(details, "amount"));
    const Json* lines = jr::field(mapAt(session, "receipt"), "lines");
    // The customer's copy is used only when the main receipt has no "lines" field; a list that is
    // there but empty is kept as it is.
    if (!lines) lines = jr::field(mapAt(session, "customerReceipt"), "lines");
    r["receipt"] = cardReceipt(lines ? *lines : Json());
  } else if (status == QLatin1String("SignatureVerificationRequired")) {
    settle(r, false, false, "IN_PROGRESS", "SIGNATURE_VERIFICATION");
  } else if (status == QLatin1String("Declined")) {
    settle(r, true, false, "DECLINED", "DECLINED");
  } else if (status == QLatin1String("Canceled") || status == QLatin1String("Cancelled")) {
    settle(r, true, false, "CANCELLED", "CANCELLED");
    // Only a flag for the caller, as nothing is deleted here. It stays off for refunds, whose
    // linked intent belongs to the sale being refunded, and for ids that could not form an
    // address.
    out.deleteIntent = !refund && intentAddress;
  } else if (status == QLatin1String("Expired")) {
    // An expired session does not prove that no money moved. With the intent "Captured" the sale
    // must read as SUCCESSFUL, or the cashier would charge the card again; with it "Canceled" the
    // sale reads as CANCELLED, and with anything else as TIMED_OUT.
    const bool taken = intentStatus == QLatin1String("Captured") || intentStatus == QLatin1String("Authorized");
    const bool gone = intentStatus == QLatin1String("Deleted") || intentStatus == QLatin1String("Canceled") ||
                      intentStatus == QLatin1String("Cancelled");
    if (!refund && taken) {
      // The outcome comes from the intent alone here, so the amount stays 0 and the receipt empty
      // even though the payment was taken.
      settle(r, true, true, "SUCCESSFUL", "APPROVED");
      r["intentStatus"] = jr::ss(intentStatus);
    } else if (!refund && gone) {
      settle(r, true, false, "CANCELLED", "CANCELLED");
    } else {
      settle(r, true, false, "TIMED_OUT", nullptr);
    }
  } else if (status == QLatin1String("CancelRequested")) {
    settle(r, false, false, "IN_PROGRESS", "CANCELLING");
  } else {
    // Unknown statuses land here too and stay unfinished, so a state new to this code is never
    // mistaken for an end.
    settle(r, false, false, "IN_PROGRESS", nullptr);
    // The notification goes before the status because it says more: an "Initiated" session whose
    // last event is "EnterPin" shows PIN_ENTRY, not TRANSACTION_STARTED. A "Declined" event
    // changes only what is shown; the session remains unfinished until its status says so.
    QString showing = byNotification().value(notification);
    if (showing.isEmpty()) showing = byStatus().value(status);
    if (!showing.isEmpty()) r["showing"] = jr::ss(showing);
  }
  return out;
}

Json readIntent(const Json& intent) {
  const QString status = textAt(intent, "status");
  // Only these statuses finish the read; any other is still open, though its name appears in
  // "result".
  static const QStringList ends{QStringLiteral("Captured"), QStringLiteral("Authorized"), QStringLiteral("Canceled"),
                                QStringLiteral("Failed"), QStringLiteral("Declined")};
  // An authorised payment counts as taken, as it does for an expired session in readSession.
  const bool taken = status == QLatin1String("Captured") || status == QLatin1String("Authorized");
  // Other statuses are passed on in capitals, so "Failed" gives FAILED, and a missing status reads
  // as IN_PROGRESS.
  QString result = status == QLatin1String("Canceled") ? QStringLiteral("CANCELLED") : status.toUpper();
  if (result.isEmpty()) result = QStringLiteral("IN_PROGRESS");
  const Json& method = mapAt(intent, "paymentMethod");
  return Json{{"finished", ends.contains(status)},
              {"ok", taken},
              {"result", jr::ss(result)},
              {"receipt", Json::array()},
              {"showing", nullptr},
              {"ref", jr::ss(textAt(intent, "id"))},
              {"auth", textOrNull(method, "authCode")},
              {"card", textOrNull(method, "cardScheme")},
              {"method", textOrNull(method, "type")},
              {"amount", majorOf(mapAt(intent, "amount"))}};
}

// The read of a session about which nothing more is known yet: the fields of an intent's read,
// with no outcome and no card details.
Json inProgress(const QString& sessionId) {
  return Json{{"finished", false}, {"ok", false},      {"result", "IN_PROGRESS"}, {"receipt", Json::array()},
              {"showing", nullptr}, {"ref", jr::ss(sessionId)}, {"auth", nullptr}, {"card", nullptr},
              {"method", nullptr},  {"amount", 0}};
}

// Left unfinished on purpose: a lost connection says nothing about whether the card was charged,
// so it must not read as a failure of the payment.
Json unreachable() {
  return Json{{"finished", false}, {"ok", false}, {"result", "UNREACHABLE"}, {"showing", nullptr},
              {"receipt", Json::array()}};
}

// --- keys and MIDs -----------------------------------------------------------------------------------------------

std::optional<QString> cleanKey(const QString& text) {
  // Removes white space inside the text as well as around it, so a key pasted with line breaks or
  // gaps still comes out whole.
  QString key;
  key.reserve(text.size());
  for (QChar c : text)
    if (!c.isSpace()) key += c;
  // Measured after the white space is gone, so padding cannot bring a short text up to the 12
  // characters required.
  if (key.size() < 12 || key.size() > 256) return std::nullopt;
  for (QChar c : key)
    if (!keyChar(c)) return std::nullopt;
  return key;
}

// None for fewer than four characters, as the ending would then be the whole key.
std::optional<QString> keyEnding(const QString& key) {
  if (key.size() < 4) return std::nullopt;
  return key.right(4);
}

QString maskKey(const QString& text, const QString& key) {
  if (key.isEmpty() || !text.contains(key, Qt::CaseInsensitive)) return text;
  QString out = text;
  // The replacement takes its ending from the key itself, so a key quoted in other letter case is
  // still shown with its own. A key too short for an ending leaves only "…".
  out.replace(key, QStringLiteral("…") + keyEnding(key).value_or(QString()), Qt::CaseInsensitive);
  return out;
}

// Masks in place and goes down through lists and maps at any depth; numbers, booleans and nulls
// are left alone.
void maskKey(Json& body, const QString& key) {
  if (key.isEmpty()) return;
  // Only texts long enough to hold the key are looked at as text.
  const auto holds = [&](const std::string& s) {
    // The size is in UTF-8 bytes and the key's in UTF-16 units. A text never has fewer bytes than
    // units, so this quick test cannot skip one that holds the key.
    return s.size() >= std::size_t(key.size()) && QString::fromStdString(s).contains(key, Qt::CaseInsensitive);
  };
  if (body.is_string()) {
    const std::string& s = body.get_ref<const std::string&>();
    if (holds(s)) body = jr::ss(maskKey(QString::fromStdString(s), key));
  } else if (body.is_array()) {
    for (Json& v : body) maskKey(v, key);
  } else if (body.is_object()) {
    bool named = false;
    // Values are masked first and names only noted, because a map's names cannot be changed while
    // walking it.
    for (auto it = body.begin(); it != body.end(); ++it) {
      maskKey(it.value(), key);
      named = named || holds(it.key());
    }
    // The map is rebuilt only when a name needs it, which spares the usual answer a copy.
    if (named) {
      // A name that holds the key is written masked, in the same place (a later one of the same name wins).
      Json renamed = Json::object();
      for (auto it = body.begin(); it != body.end(); ++it)
        renamed[holds(it.key()) ? jr::ss(maskKey(QString::fromStdString(it.key()), key)) : it.key()] =
            std::move(it.value());
      body = std::move(renamed);
    }
  }
}

// ASCII digits only; spaces, dashes and mask characters drop out, so differently grouped numbers
// can be compared.
QString digitsOf(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  return out;
}

std::optional<QString> midOnReceipt(const Json& lines) {
  static const QRegularExpression label(
      QStringLiteral(R"((?:\bM\.?I\.?D\b|MERCHANT\s*(?:ID|NO\.?|NUMBER|NUM))\s*[:#.\-]?\s*)"),
      QRegularExpression::CaseInsensitiveOption);
  // Anchored at the start and at least four characters long, so words following the label are not
  // taken for a number.
  static const QRegularExpression value(QStringLiteral(u"^[0-9*xX•][0-9*xX• ]{3,}"));
  if (!lines.is_array()) return std::nullopt;
  QStringList texts;
  for (const Json& line : lines) {
    // Accepts both the maps made by cardReceipt and plain texts.
    if (line.is_object()) texts << textAt(line, "value");
    else texts << jr::textOf(line);
  }
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QRegularExpressionMatch m = label.match(texts.at(i));
    if (!m.hasMatch()) continue;
    QString candidate = texts.at(i).mid(m.capturedEnd()).trimmed();
    // Some slips print the label on one line and the number on the next, so an empty remainder
    // looks one line ahead.
    if (candidate.isEmpty() && i + 1 < texts.size()) candidate = texts.at(i + 1).trimmed();
    const QRegularExpressionMatch v = value.match(candidate);
    // A label without a usable number does not end the search; a later line may carry another.
    if (!v.hasMatch()) continue;
    QString mid = v.captured(0);
    mid.remove(QLatin1Char(' '));
    // All mask characters become "*", the only one compareMid looks for: "Merchant ID: •••• 5678"
    // gives "****5678".
    for (QChar& c : mid)
      if (c == QLatin1Char('x') || c == QLatin1Char('X') || c == QChar(0x2022)) c = QLatin1Char('*');
    // With fewer than four digits visible the number proves too little, so the search goes on.
    if (digitsOf(mid).size() >= 4) return mid;
  }
  return std::nullopt;
}

QString compareMid(const QString& accountMid, const std::optional<QString>& receiptMid) {
  // Leading zeros are dropped on both sides, because one may be padded and the other not:
  // "000123456" and "123456" are the same number. An account without digits gives "noMid" before
  // the receipt is looked at.
  const QString account = stripZeros(digitsOf(accountMid));
  if (account.isEmpty()) return QStringLiteral("noMid");
  if (!receiptMid || receiptMid->isEmpty()) return QStringLiteral("notFound");
  // Only the digits after the last mask character are compared, so "12**5678" is judged by "5678".
  const qsizetype star = receiptMid->lastIndexOf(QLatin1Char('*'));
  // An unmasked number must agree in full, not just in its ending.
  if (star < 0) return stripZeros(digitsOf(*receiptMid)) == account ? QStringLiteral("matched") : QStringLiteral("differs");
  const QString tail = receiptMid->mid(star + 1);
  // A short tail would fit too many accounts, so it counts as not found, not as a mismatch.
  if (tail.size() < 4) return QStringLiteral("notFound");
  // A tail of zeros alone would match every MID: it tells nothing, so the check is made again at the next sale.
  const QString significant = stripZeros(tail);
  if (significant.isEmpty()) return QStringLiteral("notFound");
  // The tail needs its zeros dropped because the account has lost its own: for account "000123"
  // and receipt "**0123", "123" ends with "123" but not with "0123".
  return account.endsWith(significant) || account.endsWith(tail) ? QStringLiteral("matched")
                                                                  : QStringLiteral("differs");
}

}  // namespace tavrin::dojo
