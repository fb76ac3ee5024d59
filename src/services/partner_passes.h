#pragma once
// Partner passes: a pass gives its holder a percentage off the bill or a daily allowance (an amount in pounds to
// spend once a day at the shop). The cloud judges each scanned pass; this is the device's side: the verify and
// list calls, the discount reason a granted pass writes into a bill (and reading it back), the allowance
// arithmetic, the refusal texts, and the ledger of passes whose allowance was used here today.
//
// Nothing here throws to its caller: failures become the offline result, a message, or the empty list.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class Clock;
class HttpClient;
class Preferences;

struct PartnerMember {
  QString code;          // the pass's 10-character code
  double dailyAmount = 0;  // pounds; 0 when the pass gives a percentage
  QString name;
  QString partnerName;
  double percent = 0;      // 0 when the pass gives an allowance
};

struct PartnerVerification {
  std::optional<QString> error;         // the message to show when the pass was not accepted
  std::optional<PartnerMember> member;  // when accepted
  bool offline = false;                 // the cloud could not be reached, so the pass was not judged
};

struct VenuePartner {
  QString key;
  QString name;
  double percent = 0;
};

// --- rules -------------------------------------------------------------------------------------------------------

// The code a pass is recorded under: the server's, trimmed, when it is a pass code; else the scanned code, trimmed
// and in capitals, when that is one; else none.
std::optional<QString> sweepableCode(const QString& serverCode, const std::optional<QString>& scannedCode);
bool partnerGivesSomething(const PartnerMember& member);
// "{partner} {offer} #{code} · {holder}", the offer being the allowance in pounds or the percent with "%".
QString partnerReason(const PartnerMember& member);
// "£5", "£7.50": no decimals for whole pounds (after rounding to pence), else two.
QString allowancePounds(double amount);
// The allowance discount on an amount due: the smaller of the two in whole pence; 0 unless both are above 0.004.
double allowanceOff(double due, double allowance);
// The allowance written into a discount reason, or none (a percentage reason has none).
std::optional<double> allowanceFaceValue(const QString& reason);
bool isAllowanceReason(const QString& reason);
// Why the allowance cannot go on a bill; none when it may.
std::optional<QString> allowanceRefusal(bool alreadyHasTodaysAllowance, const std::optional<QString>& discountReason);

// --- the device API ----------------------------------------------------------------------------------------------

struct PartnerPassesOptions {
  int verifyTimeoutMs = 10000;
  int listTimeoutMs = 6000;
};

class PartnerPasses {
 public:
  using Options = PartnerPassesOptions;

  // `writeBase`: the device API's write base, read at each call. `prefs`: where the partner pages' host is set.
  PartnerPasses(HttpClient& http, std::function<QString()> writeBase, const Preferences& prefs,
                Options options = Options());

  QCoro::Task<PartnerVerification> verify(std::optional<QString> deviceToken, QString scan);
  // The venue's partners that give a percentage, in the order received.
  QCoro::Task<QList<VenuePartner>> venuePartners(std::optional<QString> deviceToken);

 private:
  HttpClient& http_;
  std::function<QString()> writeBase_;
  const Preferences& prefs_;
  Options options_;
};

// The passes whose allowance was used on this device today (the calendar day from midnight), in the preference
// "partner.allowanceSpent".
class AllowanceLedger {
 public:
  static constexpr const char* kPrefsKey = "partner.allowanceSpent";

  AllowanceLedger(Preferences& prefs, const Clock& clock) : prefs_(prefs), clock_(clock) {}

  QCoro::Task<bool> spentHereToday(QString code);
  QCoro::Task<> noteSpent(QString code);

  // "YYYY-MM-DD" of a date.
  static QString dayText(const QDate& date);

 private:
  Preferences& prefs_;
  const Clock& clock_;
};

}  // namespace tavrin
