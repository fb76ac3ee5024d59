#include "core/domain/scan_codes.h"


#include <QRegularExpression>
#include <array>

namespace tavrin {

namespace {

const QString _loyaltyPrefix = QStringLiteral("ZEVERIZIRAZ:");

// The shop's partner organisations. An organisation may be known under several keys.
struct PartnerScheme {
  std::array<const char*, 2> keys;  // unused places are null
  const char* label;
  double percent;
  const char* location;
};

const std::array<PartnerScheme, 7>& _partners() {
  static const std::array<PartnerScheme, 7> table{{
      {{"nhs", "nhs-staff"}, "NHS VIP (20%)", 20, "All branches"},
      {{"forces", "armed-forces"}, "Armed Forces VIP (20%)", 20, "All branches"},
      {{"fire", "fire-rescue"}, "Fire & Rescue VIP (20%)", 20, "All branches"},
      {{"su", "students-union"}, "Students' Union VIP (15%)", 15, "City Centre"},
      {{"carers"}, "Carers VIP (15%)", 15, "All branches"},
      {{"teachers"}, "Teachers VIP (15%)", 15, "Mill Road"},
      {{"riverside-gym"}, "Riverside Gym VIP (15%)", 15, "Riverside"},
  }};
  return table;
}

const PartnerScheme* _partnerFor(const QString& key) {
  const QString k = key.toLower();
  for (const auto& p : _partners())
    for (const char* name : p.keys)
      if (name && k == QLatin1String(name)) return &p;
  return nullptr;
}

// A pattern for `word` that ignores letter case in ASCII only. The patterns here match case-sensitively on purpose:
// with Unicode case folding [A-Za-z] would also take the long s (U+017F) and the Kelvin sign (U+212A), which then
// upper- or lower-case into ASCII letters.
QString _asciiCaseless(const QString& word) {
  QString out;
  for (QChar c : word) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
      const QChar upper(u & ~char16_t(0x20));
      out += QLatin1Char('[') + upper + QChar(u | char16_t(0x20)) + QLatin1Char(']');
    } else {
      out += QRegularExpression::escape(QString(c));
    }
  }
  return out;
}

// Any one character that is not a line break (line feed, vertical tab, form feed, carriage return, next line, line
// and paragraph separators).
const QString _notLineBreak = QStringLiteral("[^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]");

}  // namespace

std::optional<QString> loyaltyScanOf(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("[a-fA-F0-9]{24}"));
  // The prefix in any case, any one character that is not a line break, then 6 to 40 letters and digits.
  static const QRegularExpression prefixed(QStringLiteral("^") + _asciiCaseless(QStringLiteral("ZEVERIZIRAZ")) +
                                           _notLineBreak + QStringLiteral("([A-Za-z0-9]{6,40})$"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (auto m = hex.match(t); m.hasMatch()) return _loyaltyPrefix + m.captured(0).toLower();
  // The text is trimmed, so "$" cannot stop before a final line break.
  if (auto m = prefixed.match(t); m.hasMatch()) return _loyaltyPrefix + m.captured(1);
  return std::nullopt;
}

std::optional<PartnerScan> partnerScanOf(const QString& text, const QString& linkHost) {
  static const QRegularExpression pass(_asciiCaseless(QStringLiteral("DERAVEZOZUV")) +
                                       QStringLiteral("[^A-Za-z0-9]+([A-Za-z0-9_-]+)[^A-Za-z0-9]+([A-Za-z0-9_-]+)"
                                                      "(?:[^A-Za-z0-9]+([A-Za-z0-9]{10}))?"));
  static const QRegularExpression codeForm(QStringLiteral("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{10}$"));

  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;

  if (auto m = pass.match(t); m.hasMatch()) {
    PartnerScan scan;
    scan.partner = m.captured(2).toLower();
    scan.raw = t;
    if (m.hasCaptured(3)) {
      const QString code = m.captured(3).toUpper();
      if (codeForm.match(code).hasMatch()) scan.code = code;
    }
    return scan;
  }

  const QString host = linkHost.trimmed();
  if (host.isEmpty()) return std::nullopt;
  const QRegularExpression link(_asciiCaseless(host) + QStringLiteral("/([A-Za-z0-9_-]+)/([A-Za-z0-9_-]+)"));
  if (auto m = link.match(t); m.hasMatch()) {
    static const QStringList ownPaths{QStringLiteral("api"), QStringLiteral("device"), QStringLiteral("auth"),
                                      QStringLiteral("admin")};
    if (ownPaths.contains(m.captured(1).toLower())) return std::nullopt;
    PartnerScan scan;
    scan.partner = m.captured(2).toLower();
    scan.raw = t;
    return scan;
  }
  return std::nullopt;
}

QString PartnerScan::linkHostFrom(const std::optional<QString>& host) {
  if (host && !host->trimmed().isEmpty()) return host->trimmed();
  return kDefaultLinkHost;
}

QString PartnerScan::label() const {
  if (const PartnerScheme* p = _partnerFor(partner)) return QString::fromUtf8(p->label);
  return partner.toUpper() + QStringLiteral(" VIP Pass");
}

std::optional<double> PartnerScan::percent() const {
  if (const PartnerScheme* p = _partnerFor(partner)) return p->percent;
  return std::nullopt;
}

QString PartnerScan::location() const {
  if (const PartnerScheme* p = _partnerFor(partner)) return QString::fromUtf8(p->location);
  return {};
}

}  // namespace tavrin
