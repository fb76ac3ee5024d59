/*
 * Gives QML one object for the kiosk's brand texts, screen rules, loyalty codes and log. It keeps
 * no copy of the brand: each brand property is read through brandOr() when asked, and a change of
 * the brand state is passed on as brandChanged so that bindings read again. The other methods
 * mostly turn QML's lists and maps into what the rules take, and the answers back.
 */
#include "roles/kiosk/screens/kiosk_screens_qml.h"

#include "core/domain/brand.h"
#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include "core/texts/captions.h"
#include "core/texts/screen_strings.h"
#include "roles/kiosk/screens/screen_rules.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>

namespace tavrin {

namespace rules = kiosk_screens;

namespace {

// Without a brand state, or once it has been destroyed, the default-made Brand answers. It is
// static so that the returned reference stays valid.
const Brand& brandOr(const QPointer<BrandState>& state) {
  static const Brand fallback;
  return state ? state->brand() : fallback;
}

}  // namespace

KioskScreens::KioskScreens(BrandState* brand, DevLog* log, QObject* parent)
    : QObject(parent), brand_(brand), log_(log) {
  if (brand) connect(brand, &BrandState::changed, this, &KioskScreens::brandChanged);
}

KioskScreens* KioskScreens::create(QQmlEngine* engine, QJSEngine*) {
  // One per engine, owned by it.
  return new KioskScreens(qml_services::brandOf(engine), &qml_services::elementsOf(*engine).log());
}

QStringList KioskScreens::allergens() const { return rules::allergens(); }
QString KioskScreens::displayName() const { return brandOr(brand_).displayName; }
bool KioskScreens::hideAttractHeader() const { return brandOr(brand_).hideAttractHeader; }
QString KioskScreens::headline1() const { return brandOr(brand_).headline1; }
QString KioskScreens::headline2() const { return brandOr(brand_).headline2; }
QString KioskScreens::tagline() const { return brandOr(brand_).tagline; }
int KioskScreens::setupHoldMs() const { return rules::kSetupHoldMs; }
int KioskScreens::flightMs() const { return rules::kFlightMs; }
int KioskScreens::optionColumns() const { return brandOr(brand_).kioskOptionColumns; }

double KioskScreens::headingLetterSpacing(double size) const { return rules::headingLetterSpacing(size); }

QStringList KioskScreens::keyboardRows(bool digits, bool capitals) const {
  return rules::keyboardRows(digits, capitals);
}

// The keys go out as maps because QML cannot read the rules' plain struct; the names "key", "kind"
// and "shares" are what the keyboard's delegates must use.
QVariantList KioskScreens::bottomKeys(bool noSpace) const {
  QVariantList out;
  for (const auto& k : rules::bottomKeys(noSpace))
    out << QVariantMap{{QStringLiteral("key"), k.key}, {QStringLiteral("kind"), k.kind},
                       {QStringLiteral("shares"), k.shares}};
  return out;
}

QString KioskScreens::allergenLabel(const QString& english, const QString& languageCode) const {
  return rules::allergenLabel(english, languageCode);
}

QString KioskScreens::allergenButtonLabel(const QStringList& chosen) const {
  return rules::allergenButtonLabel(chosen);
}

QStringList KioskScreens::toggledAllergen(const QStringList& avoid, const QString& name) const {
  return rules::toggledAllergen(avoid, name);
}

QString KioskScreens::allergenNotice(const QString& languageCode) const {
  // The language comes from the caller and the brand from the present state, so the notice has to
  // be asked for again when either changes.
  return allergenNoticeFor(Strings(languageCode), brandOr(brand_));
}

int KioskScreens::revealedCount(const QVariantList& answerable, const QVariantList& hidden,
                                const QVariantList& answered) const {
  // An index past the end of a list reads as false, so the lists may differ in length: with three
  // answerable entries and answered holding one, the second and third count as unanswered. The
  // count itself comes from answerable alone. The lambdas hold references, which is fine as they
  // are used only within this call.
  const auto at = [](const QVariantList& list) {
    return [&list](int i) { return i < list.size() && list.at(i).toBool(); };
  };
  return rules::revealedCount(at(answerable), int(answerable.size()), at(hidden), at(answered));
}

QStringList KioskScreens::heroImages(const QVariantList& items) const {
  QList<rules::HeroSource> sources;
  sources.reserve(items.size());
  for (const QVariant& v : items) {
    const QVariantMap m = v.toMap();
    const QVariant image = m.value(QStringLiteral("image"));
    // A picture address of another kind than text counts as none.
    if (image.typeId() != QMetaType::QString) continue;
    sources.append({image.toString(), m.value(QStringLiteral("isFeatured")).toBool()});
  }
  const Brand& brand = brandOr(brand_);
  // The rule gets all three sources at once, the brand's list, its single picture ("" when unset)
  // and the items' pictures with their featured marks, and makes the choice itself.
  return rules::heroImages(brand.heroImages, brand.heroImage.value_or(QString()), sources);
}

int KioskScreens::shownPicture(int index, int count) const { return rules::shownPicture(index, count); }

// QML's number loses its fraction here, so 1999.9 ms counts as 1999.
bool KioskScreens::holdOpensSetup(double heldMs) const { return rules::holdOpensSetup(qint64(heldMs)); }

// Text that is no loyalty code gives "", which QML can test directly.
QString KioskScreens::loyaltyScanOf(const QString& text) const { return tavrin::loyaltyScanOf(text).value_or(QString()); }

void KioskScreens::log(const QString& message) const {
  // Without a log the message is dropped.
  if (log_) log_->add(QStringLiteral("kiosk"), message);
}

}  // namespace tavrin
