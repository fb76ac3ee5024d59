/*
 * Opens the manager's sign-in and console pages as sheets over the caller's window. The sign-in
 * object and the QML singleton both go through the same free functions, which wait until the page
 * closes. Pages return no result here, so whether a sign-in worked is read from the session
 * afterwards.
 */
#include "roles/manager/manager_entry.h"

#include "roles/manager/manager_session.h"
#include "ui/qml_answer.h"
#include "ui/qml_services.h"
#include "ui/sheets.h"
#include "ui/staff_gate.h"

#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

namespace tavrin {

ManagerLogin::ManagerLogin(ManagerSession& session, QObject* parent) : ManagerSignIn(parent), session_(&session) {}

// The session is held weakly: once it is destroyed this answers false.
bool ManagerLogin::signedIn() const { return session_ && session_->signedIn(); }

QCoro::Task<> ManagerLogin::signIn(QPointer<QQuickItem> caller, QString title, QString subtitle) {
  co_await manager_entry::showLogin(std::move(caller), std::move(title), std::move(subtitle));
}

QCoro::Task<> ManagerLogin::openConsole(QPointer<QQuickItem> caller) {
  co_await manager_entry::showConsole(std::move(caller));
}

namespace manager_entry {

namespace {

QVariantMap loginProps(const QString& title, const QString& subtitle) {
  return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

}  // namespace

// The texts are taken by value, so the coroutine keeps its own copies while the page is open.
QCoro::Task<> showLogin(QPointer<QQuickItem> caller, QString title, QString subtitle) {
  const QUrl page(QStringLiteral("qrc:/Tavrin/Manager/ManagerLoginPage.qml"));
  const QVariantMap props = loginProps(title, subtitle);
  co_await sheets::openAt(caller, page, props);
}

QCoro::Task<> showConsole(QPointer<QQuickItem> caller) {
  const QUrl page(QStringLiteral("qrc:/Tavrin/Manager/ManagerConsolePage.qml"));
  const QVariantMap none;
  co_await sheets::openAt(caller, page, none);
}

QCoro::Task<> openManagerMode(SharedElements& elements, QPointer<QQuickItem> caller) {
  const QString reason = QString::fromLatin1(kReason);
  const bool approved = co_await staff_gate::askManager(elements, caller, reason);
  // The caller is checked again because its screen may have gone while the approval was awaited.
  if (!approved || !caller) co_return;
  co_await showConsole(caller);
}

}  // namespace manager_entry

ManagerEntryQml::ManagerEntryQml(SharedElements& elements, QQmlEngine* engine, QObject* parent)
    : QObject(parent), elements_(elements), engine_(engine) {}

ManagerEntryQml* ManagerEntryQml::create(QQmlEngine* engine, QJSEngine*) {
  // Made without a parent, since the QML engine owns the singleton it gets from this factory. The
  // shared elements are held by reference and must outlive it.
  return new ManagerEntryQml(qml_services::elementsOf(*engine), engine);
}

QmlAnswer* ManagerEntryQml::openManagerMode(QQuickItem* caller) {
  // The lambda captures nothing on purpose: it is a temporary that ends with this statement, while
  // its coroutine may still be waiting. Parameters are copied into the coroutine, captures would
  // dangle.
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller) -> QCoro::Task<QVariant> {
    co_await manager_entry::openManagerMode(*elements, caller);
    // A refused approval and a closed console resolve alike, with an empty value.
    co_return QVariant();
  }(&elements_, caller));
}

}  // namespace tavrin
