/*
 * Supplies QML with brand colours, theme rules, picture addresses and a way back from a page. The
 * colours and picture objects listen to the shared state and emit their own change signal, which
 * makes bindings run again. The colours come from one shared object, while each call to create for
 * pictures makes a new one.
 */
#include "ui/theme.h"

#include "core/domain/brand.h"
#include "core/platform/preferences.h"
#include "ui/contrast.h"
#include "ui/picture_address.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QJSValue>
#include <algorithm>
#include <cmath>

namespace tavrin {

AppColors::AppColors(BrandState& brand, QObject* parent) : QObject(parent), brand_(&brand) {
  // Each brand the session applies sets both colours; until then the defaults stand.
  connect(&brand, &BrandState::changed, this, [this] {
    // The QPointer turns null once the brand state is destroyed.
    if (!brand_) return;
    const Brand& b = brand_->brand();
    // A brand change that leaves both colours alone sends no signal, so nothing is redrawn for it.
    if (b.primaryColor == primary_ && b.accentColor == accent_) return;
    primary_ = b.primaryColor;
    accent_ = b.accentColor;
    Q_EMIT changed();
  });
}

AppColors* AppColors::create(QQmlEngine* engine, QJSEngine*) {
  return qml_services::forQml(qml_services::elementsOf(*engine).colours(), engine);
}

double AppTheme::dialogWidth(QQuickItem* item, double wanted) const {
  // An item that is null or not yet in a window leaves the wanted width uncapped.
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return wanted;
  return pictures::dialogWidth(window->width(), wanted);
}

double AppTheme::contrast(const QColor& a, const QColor& b) const { return contrast::ratio(a, b); }

void AppTheme::setTextFactor(double factor) {
  // The finite test is needed because NaN passes the "<= 0" test. An equal factor returns early,
  // so writing the same value again does not wake bindings.
  if (!std::isfinite(factor) || factor <= 0 || factor == textFactor_) return;
  textFactor_ = factor;
  Q_EMIT textFactorChanged();
}

QColor AppTheme::readable(const QColor& text, const QColor& background) const {
  return contrast::readableOn(text, background);
}

QColor AppTheme::labelOn(const QColor& background) const { return contrast::labelOn(background); }

Pictures::Pictures(SharedElements& elements, QObject* parent) : QObject(parent), elements_(elements) {
  connect(&elements_.session(), &SessionView::changed, this, [this] {
    // Both kinds of address depend on the hub server, which comes from the session. The count goes
    // up before the signal so that bindings read the new value.
    ++revision_;
    Q_EMIT changed();
  });
  connect(&elements_.prefs(), &Preferences::changed, this, [this](const QString& key) {
    if (key != QLatin1String(kResizeDomainKey)) return;
    ++revision_;
    Q_EMIT changed();
  });
}

Pictures* Pictures::create(QQmlEngine* engine, QJSEngine*) {
  return new Pictures(qml_services::elementsOf(*engine));
}

QString Pictures::sizedImage(const QString& url, double width, double height) const {
  // Clamping comes before rounding so that the result fits an int: 240.5 gives 241, while -3 and
  // NaN give 0.
  const auto whole = [](double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, 0.0, 100000.0))) : 0; };
  const QString domain = elements_.prefs().getString(kResizeDomainKey).value_or(QString::fromLatin1(kDefaultResizeDomain));
  return pictures::sizedImage(url, whole(width), height >= 1 ? std::optional<int>(whole(height)) : std::nullopt,
                              domain, elements_.session().hubServer());
}

QString Pictures::localImage(const QString& url) const {
  return pictures::localImage(url, elements_.session().hubServer());
}

bool Nav::popSafely(QQuickItem* item) const {
  // The walk starts at the item itself, so a StackView may be passed directly.
  for (QQuickItem* i = item; i; i = i->parentItem()) {
    if (!i->inherits("QQuickStackView")) continue;
    // The nearest stack decides: on its last page the answer is false, and outer stacks are not
    // tried.
    if (i->property("depth").toInt() <= 1) return false;
    QQmlEngine* engine = qmlEngine(i);
    if (!engine) return false;
    // StackView's pop takes script arguments, so it is called the way a script would call it.
    QJSValue view = engine->newQObject(i);
    QJSValue pop = view.property(QStringLiteral("pop"));
    if (!pop.isCallable()) return false;
    // The view is passed as "this" for pop. True means that pop was called; its result is not
    // examined.
    pop.callWithInstance(view);
    return true;
  }
  return false;
}

}  // namespace tavrin
