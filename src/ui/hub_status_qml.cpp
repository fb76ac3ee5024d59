/*
 * Connects the badge rules to QML and to the device session. Session values are read afresh on
 * each call, and the session's change signal is passed on so that bindings read them again. Look,
 * colour and outline are converted from the plain rules, while the table store and the sheet are
 * reached through the item a screen passes in.
 */
#include "ui/hub_status_qml.h"

#include "ui/hub_badge.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/sheets.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace tavrin {

// Keeps a reference, so the shared elements must outlive this object.
HubStatus::HubStatus(SharedElements& elements, QObject* parent) : QObject(parent), elements_(elements) {
  connect(&elements_.session(), &SessionView::changed, this, &HubStatus::changed);
}

HubStatus* HubStatus::create(QQmlEngine* engine, QJSEngine*) {
  return new HubStatus(qml_services::elementsOf(*engine));
}

bool HubStatus::lanOnly() const { return elements_.session().lanOnly(); }

QString HubStatus::masterUrl() const { return elements_.session().masterUrl().value_or(QString()); }

QVariantMap HubStatus::look(bool connected, int waiting, bool lanOnly) const {
  const hub_badge::Look l = hub_badge::lookOf(connected, waiting, lanOnly);
  // These words are what screens compare against, so a change here must be matched in QML.
  const char* form = l.form == hub_badge::Form::alarm ? "alarm" : l.form == hub_badge::Form::local ? "local" : "cloud";
  return {{QStringLiteral("form"), QString::fromLatin1(form)}, {QStringLiteral("text"), l.alarmText}};
}

QColor HubStatus::colourAt(double v) const { return hub_badge::cycleColour(v); }

QVariantList HubStatus::starOutline(double w) const {
  QVariantList out;
  // Wraps each point in a variant, keeping the drawing order and the repeated closing point.
  for (const QPointF& p : hub_badge::starOutline(w)) out << p;
  return out;
}

QObject* HubStatus::tableStoreOf(QQuickItem* item) const { return screen_tree::handedToQml(screen_tree::tableStore(item)); }

void HubStatus::showSheet(QQuickItem* item, bool connected) {
  // The sheet receives the link state as a value taken at the time of the call.
  sheets::show(item, QStringLiteral("HubStatusSheet.qml"), {{QStringLiteral("connected"), connected}});
}

}  // namespace tavrin
