/*
 * Turns a scanned partner pass into a discount on a bill and remembers which allowances were spent
 * today. verify posts the scan and reduces the reply to a member, a message or the offline result;
 * the free functions then word the member as a discount reason, work out the allowance and read
 * its amount back from that reason. The reason text is the only link between writing and
 * recognising an allowance, so partnerReason, allowancePounds and the patterns in
 * allowanceFaceValue have to change together. The ledger stands apart: it holds one day's codes as
 * JSON in a preference.
 */
#include "services/partner_passes.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/domain/scan_codes.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "net/http_client.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace tavrin {

namespace {

const QString kNeedsInternet = QStringLiteral("Partner passes need the internet. Try again in a moment.");

// Ten characters from the capitals without I, L and O and the digits without 0 and 1.
// allowanceFaceValue repeats this alphabet, and the two must agree or a recorded code would not be
// found again in a reason. The anchors allow no surrounding spaces, so callers trim first.
const QRegularExpression& passCode() {
  static const QRegularExpression re(QStringLiteral("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{10}$"));
  return re;
}

// A number as it is, a text read as a real; anything else, and a text that is not a finite number, 0.
double looseNumber(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  if (!v) return 0;
  if (v->is_number()) {
    const double d = v->get<double>();
    return std::isfinite(d) ? d : 0;
  }
  if (v->is_string()) {
    bool ok = false;
    const double d = jr::qs(v->get_ref<const std::string&>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
  }
  return 0;
}

// The result is still in pounds, rounded to two decimals: 3.456 becomes 346 pence and so 3.46.
double toPence(double amount) { return std::round(amount * 100) / 100; }

}  // namespace

// The server's code is matched in the case it came in. "abcdefghjk" from the server is passed
// over, while the same text from a scan is raised to capitals and taken.
std::optional<QString> sweepableCode(const QString& serverCode, const std::optional<QString>& scannedCode) {
  const QString server = serverCode.trimmed();
  if (passCode().match(server).hasMatch()) return server;
  if (scannedCode) {
    const QString scanned = scannedCode->trimmed().toUpper();
    if (passCode().match(scanned).hasMatch()) return scanned;
  }
  return std::nullopt;
}

// 0.004 pounds is under half a penny, so an amount at or below it would round to nothing.
// partnerReason and allowanceOff use the same limit; keep the three equal.
bool partnerGivesSomething(const PartnerMember& m) { return m.dailyAmount > 0.004 || m.percent > 0; }

QString partnerReason(const PartnerMember& m) {
  QString offer;
  // The allowance wins when a pass carries both, and the percent is then left out of the reason.
  if (m.dailyAmount > 0.004) {
    offer = allowancePounds(m.dailyAmount);
  } else {
    // A whole percent is written without decimals and others with one: 10 gives "10%", 12.34 gives
    // "12.3%".
    const double tenths = std::round(m.percent * 10) / 10;
    offer = (m.percent == std::floor(m.percent) ? QString::number(m.percent, 'f', 0) : QString::number(tenths, 'f', 1)) +
            QLatin1Char('%');
  }
  return m.partnerName + QLatin1Char(' ') + offer + QStringLiteral(" #") + m.code + QStringLiteral(" · ") + m.name;
}

QString allowancePounds(double amount) {
  // Whole pounds are judged after rounding to pence, so 4.999 becomes 500 pence and reads "£5".
  const double pence = std::round(amount * 100);
  if (std::fmod(pence, 100.0) == 0)
    return QStringLiteral("£") + QString::number(std::round(amount), 'f', 0);
  return format::money(amount, QStringLiteral("GBP"));
}

double allowanceOff(double due, double allowance) {
  // The comparisons are negated so that NaN, which fails them all, also ends in 0. With 3.20 due
  // and an allowance of 5, 3.20 comes off.
  if (!(due > 0.004) || !(allowance > 0.004)) return 0;
  return toPence(std::min(due, allowance));
}

std::optional<double> allowanceFaceValue(const QString& reason) {
  static const QRegularExpression code(QStringLiteral("#[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{10}(?![A-Za-z0-9])"));
  // Anchored to the end of the text before the "#", so only an amount standing directly before the
  // code counts, not a "£" earlier in the partner's name. "Name £5 #ABCDEFGHJK · Holder" leaves
  // "Name £5 " and gives 5; with "10%" in that place there is no match.
  static const QRegularExpression pounds(QStringLiteral("£([0-9]+(?:\\.[0-9]{1,2})?) $"));
  const auto at = code.match(reason);
  if (!at.hasMatch()) return std::nullopt;
  const QString before = reason.left(at.capturedStart());
  const auto amount = pounds.match(before);
  if (!amount.hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = amount.captured(1).toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

bool isAllowanceReason(const QString& reason) { return allowanceFaceValue(reason).has_value(); }

std::optional<QString> allowanceRefusal(bool alreadyHasTodaysAllowance, const std::optional<QString>& reason) {
  // Tested first, so a bill that also carries a reason gets this message and not the advice to
  // take the discount off.
  if (alreadyHasTodaysAllowance) return QStringLiteral("This bill already has today's allowance.");
  if (reason)
    return QStringLiteral("This bill already has a discount (") + *reason +
           QStringLiteral("). Take it off first, then scan the pass again.");
  return std::nullopt;
}

// --- the device API ----------------------------------------------------------------------------------------------

PartnerPasses::PartnerPasses(HttpClient& http, std::function<QString()> writeBase, const Preferences& prefs,
                             Options options)
    : http_(http), writeBase_(std::move(writeBase)), prefs_(prefs), options_(options) {}

// Ends with either a member or an error, and offline is set only together with the needs-internet
// message. The arguments are taken by value because the coroutine still reads the scan after the
// wait, when a caller's reference might be gone.
QCoro::Task<PartnerVerification> PartnerPasses::verify(std::optional<QString> deviceToken, QString scan) {
  PartnerVerification out;
  if (!deviceToken || deviceToken->isEmpty()) {
    out.error = QStringLiteral("This screen is not paired.");
    co_return out;
  }
  // Read before the request: the preferences may not outlive a long wait on the network.
  const QString linkHost = PartnerScan::linkHostFrom(prefs_.getString(PartnerScan::kLinkHostKey));
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(writeBase_() + QStringLiteral("/api/device/partner/verify"));
  request.headers = {{"content-type", "application/json"}, {"x-device-token", deviceToken->toUtf8()}};
  request.body = QByteArray::fromStdString(Json{{"scan", jr::ss(scan)}}.dump());
  request.timeoutMs = options_.verifyTimeoutMs;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (const std::exception&) {
    out.error = kNeedsInternet;
    out.offline = true;
    co_return out;
  }

  // Parsed before the status is looked at, since a refusal can carry its message in the body too.
  std::optional<Json> body = jr::parse(QString::fromUtf8(response.body).toStdString(), jr::kPeerLimits);
  const bool isMap = body && body->is_object();
  const int status = response.status;

  // A 200 lacking either object is not an acceptance. It falls through to the message branch,
  // which without any text in the body says "The pass could not be checked (200)."
  if (status == 200 && isMap) {
    const Json* member = jr::field(*body, "member");
    const Json* partner = jr::field(*body, "partner");
    if (member && partner && member->is_object() && partner->is_object()) {
      const QString serverCode = jr::textOr(*member, {"code"});
      std::optional<QString> scanned;
      if (auto pass = partnerScanOf(scan, linkHost)) scanned = pass->code;
      const auto code = sweepableCode(serverCode, scanned);
      // The code goes into the discount reason and is what allowanceFaceValue searches for, so a
      // pass without a usable one is turned down even though the server answered 200.
      if (!code) {
        out.error = QStringLiteral("This pass could not be recorded. Try again.");
        co_return out;
      }
      PartnerMember m;
      m.code = *code;
      m.name = jr::textOr(*member, {"name"});
      m.partnerName = jr::textOr(*partner, {"name"});
      // Missing or unreadable numbers become 0, so an accepted member may offer nothing;
      // partnerGivesSomething tells the two apart.
      m.percent = looseNumber(*partner, "percent");
      m.dailyAmount = looseNumber(*partner, "dailyAmount");
      out.member = m;
      co_return out;
    }
  }

  // Decides between an answer and no contact. 502, 504 and other 5xx replies without a JSON object
  // count as offline; a 500 with an object, or a 404 with any body, is reported as the server's
  // refusal.
  if (status != 502 && status != 504 && (isMap || status < 500)) {
    QString message;
    if (isMap) {
      const Json* said = jr::field(*body, "message");
      if (!said) said = jr::field(*body, "error");
      if (said) message = jr::textOf(*said);
    }
    out.error = message.trimmed().isEmpty() ? QStringLiteral("The pass could not be checked (%1).").arg(status)
                                            : message;
    co_return out;
  }
  out.error = kNeedsInternet;
  out.offline = true;
  co_return out;
}

// Each failure gives the empty list, so a caller cannot tell it from a venue without partners.
QCoro::Task<QList<VenuePartner>> PartnerPasses::venuePartners(std::optional<QString> deviceToken) {
  QList<VenuePartner> out;
  if (!deviceToken || deviceToken->isEmpty()) co_return out;
  HttpRequest request;
  request.url = QUrl(writeBase_() + QStringLiteral("/api/device/partner/list"));
  request.headers = {{"x-device-token", deviceToken->toUtf8()}};
  request.timeoutMs = options_.listTimeoutMs;
  try {
    const HttpResponse response = co_await http_.send(std::move(request));
    if (response.status != 200) co_return out;
    const auto body = jr::parse(QString::fromUtf8(response.body).toStdString(), jr::kPeerLimits);
    if (!body || !body->is_object()) co_return out;
    const Json* partners = jr::field(*body, "partners");
    if (!partners || !partners->is_array()) co_return out;
    QList<VenuePartner> read;
    for (const Json& entry : *partners) {
      if (!entry.is_object()) continue;
      VenuePartner p;
      p.key = jr::textOr(entry, {"key"});
      p.name = jr::textOr(entry, {"name"});
      p.percent = jr::numberOr(entry, {"percent"}, 0);  // a percent that is not a number fails the whole list
      // Entries without a name or a positive percent are skipped without failing the others.
      if (!p.name.isEmpty() && p.percent > 0) read.append(p);
    }
    out = std::move(read);
  } catch (const std::exception&) {
    out.clear();
  }
  co_return out;
}

// --- the ledger --------------------------------------------------------------------------------------------------

QString AllowanceLedger::dayText(const QDate& date) {
  // Months and days are padded to two digits, so 5 becomes "05". The ledger compares this text for
  // equality, so a changed format would make the stored day count as another one.
  return QStringLiteral("%1-%2-%3")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

namespace {

// The codes noted today, or none when the ledger holds another day or cannot be read.
std::optional<QStringList> codesOfToday(const Preferences& prefs, const QString& today) {
  const auto stored = prefs.getString(AllowanceLedger::kPrefsKey);
  if (!stored) return std::nullopt;
  const auto json = jr::parse(stored->toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  const Json* day = jr::field(*json, "day");
  const Json* codes = jr::field(*json, "codes");
  if (!day || !day->is_string() || jr::qs(day->get_ref<const std::string&>()) != today) return std::nullopt;
  if (!codes || !codes->is_array()) return std::nullopt;
  QStringList out;
  for (const Json& c : *codes) out << jr::textOf(c);
  return out;
}

}  // namespace

// Codes are compared exactly, capitals included, so this and noteSpent need the same form, such as
// the one sweepableCode returns.
QCoro::Task<bool> AllowanceLedger::spentHereToday(QString code) {
  const auto codes = codesOfToday(prefs_, dayText(clock_.now().date()));
  co_return codes && codes->contains(code);
}

QCoro::Task<> AllowanceLedger::noteSpent(QString code) {
  const QString today = dayText(clock_.now().date());
  // A ledger from another day or an unreadable one starts again as an empty list, and the write
  // below replaces it. Reading alone never clears it.
  QStringList codes = codesOfToday(prefs_, today).value_or(QStringList());
  if (!codes.contains(code)) codes << code;
  Json list = Json::array();
  for (const QString& c : codes) list.push_back(jr::ss(c));
  prefs_.setString(kPrefsKey, jr::qs(Json{{"day", jr::ss(today)}, {"codes", std::move(list)}}.dump()));
  // An allowance once spent must stay spent across a restart.
  Preferences& prefs = prefs_;
  co_await prefs.written();
}

}  // namespace tavrin
