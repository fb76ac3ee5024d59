#pragma once
// The till's dialogs and sheets that screens open by name (QML: `Till`):
//  - the staff clock-in code (`showClockQr`), from the rail's clock-in button, the home screen's Clock-In tile and
//    the sign-in sheets;
//  - the home screen's sign-in sheets: `whoIsOn` for the member signed in at this till (hand over, change the PIN,
//    the clock-in code, sign out) and `whoIsOnSignedOut` when nobody is (sign in, the clock-in code). A sheet only
//    answers a word; what follows runs only while the screen that opened it is still shown.
// Each finds the till's objects in the calling screen's tree (the page root's "tillApp").

#include "ui/qml_answer.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class SharedElements;

namespace till_sheets {

inline constexpr const char* kClockDialog = "qrc:/Tavrin/Terminal/ClockQrDialog.qml";
inline constexpr const char* kWhoIsOnSheet = "qrc:/Tavrin/Terminal/WhoIsOnSheet.qml";

QCoro::Task<> showClockQr(QPointer<QQuickItem> caller);
QCoro::Task<> whoIsOn(SharedElements& elements, QPointer<QQuickItem> caller, QString name, QStringList onShift);
QCoro::Task<> whoIsOnSignedOut(SharedElements& elements, QPointer<QQuickItem> caller);

// The heading of the signed-in sheet: the name, or "On now: " and everyone on shift when there are two or more.
QString whoIsOnHeading(const QString& name, const QStringList& onShift);

}  // namespace till_sheets

class TillQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Till)
  QML_SINGLETON

 public:
  TillQml(SharedElements& elements, QQmlEngine* engine, QObject* parent = nullptr);
  static TillQml* create(QQmlEngine* engine, QJSEngine*);

  // Each resolves once the dialog or the sheet and what follows it are done.
  Q_INVOKABLE QmlAnswer* showClockQr(QQuickItem* caller);
  Q_INVOKABLE QmlAnswer* whoIsOn(QQuickItem* caller, const QString& name, const QStringList& onShift);
  Q_INVOKABLE QmlAnswer* whoIsOnSignedOut(QQuickItem* caller);

 private:
  SharedElements& elements_;
  QQmlEngine* engine_;
};

}  // namespace tavrin
