/*
 * Builds a `Brand` from branding JSON and picks the shop name that paper and logo show. Text goes
 * through `fromJsonString` to `fromJson`, which reads field by field, so one unusable value costs
 * only its own field and the rest of the map still counts. `BrandState` keeps the result with the
 * branch name and emits `changed` for whoever draws from them.
 */
#include "core/domain/brand.h"


namespace tavrin {

namespace {


// A text field: a text that is not blank after trimming, trimmed; anything else is absent.
std::optional<QString> _textField(const Json& m, std::string_view key) {
  const Json* v = jr::field(m, key);
  if (!v || !v->is_string()) return std::nullopt;
  QString t = jr::qs(v->get_ref<const std::string&>()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Hexadecimal digits only, at most 16 of them.
std::optional<std::uint64_t> _parseHex(const QString& s) {
  // Sixteen digits fill 64 bits exactly, so the shifts below never push a digit out.
  if (s.isEmpty() || s.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    int d;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    else return std::nullopt;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return v;
}

// Six digits are made fully opaque; any other length is taken as it parses.
std::uint32_t _colour(const Json& m, std::string_view key, std::uint32_t fallback) {
  auto t = _textField(m, key);
  if (!t) return fallback;
  QString s = *t;
  if (int hash = s.indexOf(QLatin1Char('#')); hash >= 0) s.remove(hash, 1);
  s = s.trimmed();
  // "#F97316" loses its hash and becomes "FFF97316", read as 0xFFF97316; eight digits keep the
  // alpha they came with.
  if (s.size() == 6) s.prepend(QStringLiteral("FF"));
  auto v = _parseHex(s);
  if (!v) return fallback;
  return static_cast<std::uint32_t>(*v & 0xFFFFFFFFu);
}

// The range is applied in 64 bits before narrowing to int: 1 is raised to 2, 9 is cut to 6, and
// text that is no whole number gives 0.
int _columns(const Json& m) {
  std::int64_t n = 0;
  if (const Json* v = jr::field(m, "kioskOptionColumns")) {
    if (v->is_number()) {
      n = *jr::integer(m, {"kioskOptionColumns"});
    } else {
      bool ok = false;
      n = jr::textOf(*v).toLongLong(&ok);
      if (!ok) n = 0;
    }
  }
  if (n <= 0) return 0;
  if (n == 1) return 2;
  if (n > 6) return 6;
  return static_cast<int>(n);
}

bool _blank(const QString& s) { return s.trimmed().isEmpty(); }

}  // namespace

Brand Brand::fromJsonString(const QString& text) {
  if (text.isEmpty()) return Brand();
  // Named so that the bytes outlive the view handed to the parser.
  const QByteArray utf8 = text.toUtf8();
  auto decoded = jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!decoded || !decoded->is_object()) return Brand();
  try {
    return fromJson(*decoded);
  } catch (const std::exception&) {
    return Brand();
  }
}

// Fields with a default are overwritten only by a usable text, while the optional ones are
// assigned directly and may stay empty.
Brand Brand::fromJson(const Json& m) {
  Brand b;
  if (!m.is_object()) return b;
  if (auto t = _textField(m, "displayName")) b.displayName = *t;
  b.receiptName = _textField(m, "receiptName");
  b.logoUrl = _textField(m, "logoUrl");
  b.primaryColor = _colour(m, "primaryColor", kDefaultPrimary);
  b.accentColor = _colour(m, "accentColor", kDefaultAccent);
  b.heroImage = _textField(m, "heroImage");
  if (const Json* l = jr::field(m, "heroImages"); l && l->is_array()) {
    for (const auto& e : *l) {
      if (!e.is_string()) continue;
      QString t = jr::qs(e.get_ref<const std::string&>()).trimmed();
      if (!t.isEmpty()) b.heroImages.append(t);
    }
  }
  b.eatInImage = _textField(m, "eatInImage");
  b.takeawayImage = _textField(m, "takeawayImage");
  b.hideAttractHeader = jr::trueOnly(m, {"hideAttractHeader"});
  if (auto t = _textField(m, "headline1")) b.headline1 = *t;
  if (auto t = _textField(m, "headline2")) b.headline2 = *t;
  if (auto t = _textField(m, "tagline")) b.tagline = *t;
  if (auto t = _textField(m, "allergenText")) b.allergenText = *t;
  b.kioskOptionColumns = _columns(m);
  return b;
}

// The receipt name wins; the branch name steps in only while the display name is still the
// product's own.
QString Brand::onPaper(const QString& branch) const {
  if (receiptName && !_blank(*receiptName)) return receiptName->trimmed();
  if (displayName == kProductName && !_blank(branch)) return branch.trimmed();
  return displayName;
}

// Unlike `onPaper`, this ignores the receipt name, and a set logo keeps the display name even for
// an unbranded shop.
QString Brand::wordmark(const QString& branch) const {
  if (!logoUrl && !_blank(branch) && displayName == kProductName) return branch.trimmed();
  return displayName;
}

BrandState::BrandState(QObject* parent) : QObject(parent) {}

// Signals even when the new brand equals the old one; only `setBranchName` compares first.
void BrandState::setBrand(Brand brand) {
  brand_ = std::move(brand);
  Q_EMIT changed();
}

void BrandState::setBranchName(const QString& name) {
  if (branchName_ == name) return;
  branchName_ = name;
  Q_EMIT changed();
}

}  // namespace tavrin
