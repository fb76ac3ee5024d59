#pragma once
// Opening the shared sheets and dialogs of the Tavrin.Core module over the screen that asks for them, and waiting
// for their answer. Each sheet answers once, through its `answered(value)` signal: a value, or undefined when it
// was dismissed.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QQuickItem;

namespace tavrin::sheets {

// Opens the sheet file `file` (such as "PinSheet.qml") over the window that shows `caller`, with `properties`, and
// waits for its answer. None when it was dismissed, when it could not be made, or when the caller, its window or
// the sheet went before it answered. The sheet is closed and removed afterwards. Never throws.
QCoro::Task<std::optional<QVariant>> open(QPointer<QQuickItem> caller, QString file, QVariantMap properties);
// As `open`, for a sheet of another module, given by its address ("qrc:/Tavrin/Manager/PictureChooser.qml").
QCoro::Task<std::optional<QVariant>> openAt(QPointer<QQuickItem> caller, QUrl address, QVariantMap properties);

// Opens a sheet that closes itself (a notice) without waiting for it.
void show(QPointer<QQuickItem> caller, QString file, QVariantMap properties);

}  // namespace tavrin::sheets
