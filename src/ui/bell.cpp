/*
 * Calls for attention by asking the native channel first and falling back to the system alert when
 * that call does not succeed. Each ring makes its own channel call, and the pauses between rings
 * and buzzes go through the injected wait, wrapped in the task scope. The alarm tone falls back to
 * the urgent ring, which has its own fallback in turn. The screen-facing methods either start a
 * ring detached or wrap the volume coroutines in an answer object, where a missing result becomes
 * an undefined value.
 */
#include "ui/bell.h"

#include "core/domain/json.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/tasks.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QCoro/QCoroTimer>
#include <QQmlEngine>
#include <QVariantMap>
#include <chrono>
#include <cmath>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavrin {

QCoro::Task<> TimerWaits::wait(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(std::max(ms, 0))); }

void SystemAlert::sound() {
#ifdef Q_OS_WIN
  MessageBeep(MB_OK);
#endif
}

void SystemAlert::vibrate() {}

// The channels, waits and alert are held by reference, so they must outlive the bell.
Bell::Bell(const NativeChannels& channels, Waits& waits, SystemAlert& alert, QObject* parent, DevLog* log)
    : QObject(parent), channels_(channels), waits_(waits), alert_(alert), log_(log) {}

Bell* Bell::create(QQmlEngine* engine, QJSEngine*) {
  return qml_services::forQml(qml_services::elementsOf(*engine).bell(), engine);
}

bool Bell::call(const QString& method, const QVariant& argument) const {
  return channels_.invoke(QLatin1String(kChannel), method, argument).isSuccess();
}

QCoro::Task<> Bell::buzz() {
  alert_.sound();
  for (int i = 0; i < kBuzzes; ++i) {
    // Pausing before every buzz but the first leaves no idle wait after the last: three buzzes
    // take two pauses, 1100 ms in all.
    if (i > 0) co_await scope_(waits_.wait(kBuzzGapMs));
    alert_.vibrate();
  }
}

QCoro::Task<> Bell::ring(int times, bool urgent) {
  // An urgent ring ignores `times`, and a negative count becomes zero, so the loop does not run.
  const int rings = urgent ? kUrgentRings : std::max(times, 0);
  const int gap = urgent ? kUrgentGapMs : kGapMs;
  for (int i = 0; i < rings; ++i) {
    if (i > 0) co_await scope_(waits_.wait(gap));
    // Asked again on each pass, so one sequence can mix channel rings and fallbacks; the pause at
    // the top of the loop applies to both.
    if (call(QStringLiteral("bell"))) continue;
    if (urgent) {
      alert_.sound();
      alert_.vibrate();
    } else {
      // Awaited, so the gap before the next ring starts only after the last buzz.
      co_await scope_(buzz());
    }
  }
}

QCoro::Task<> Bell::lamp() {
  call(QStringLiteral("redLamp"), QVariantMap{{QStringLiteral("seconds"), 5}});
  co_return;
}

QCoro::Task<> Bell::wrong() {
  if (call(QStringLiteral("alarmTone"))) co_return;
  // The 1 has no effect here, because urgent fixes the number of rings.
  co_await ring(1, true);
}

namespace {

// A whole number from a channel answer: an integer, or a finite number, cut to an int.
std::optional<int> wholeOf(const QVariant& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  // The conversion above also accepts numeric text and booleans, so the stored type decides: the
  // text "4" converts to 4.0 but still yields none.
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return jr::clampToInt(d);
    default:
      return std::nullopt;
  }
}

}  // namespace

QCoro::Task<std::optional<std::pair<int, int>>> Bell::volume() {
  const MethodResult r = channels_.invoke(QLatin1String(kChannel), QStringLiteral("alarmVolume"));
  if (!r.isSuccess() || !r.value.isValid() || r.value.isNull()) co_return std::nullopt;
  const QVariantMap m = r.value.toMap();
  const auto level = wholeOf(m.value(QStringLiteral("level")));
  const auto max = wholeOf(m.value(QStringLiteral("max")));
  // Half an answer counts as none, so callers never see a level without its maximum.
  if (!level || !max) co_return std::nullopt;
  co_return std::pair<int, int>{*level, *max};
}

QCoro::Task<std::optional<int>> Bell::setVolume(int level) {
  const MethodResult r = channels_.invoke(QLatin1String(kChannel), QStringLiteral("setAlarmVolume"),
                                          QVariantMap{{QStringLiteral("level"), level}});
  if (!r.isSuccess()) co_return std::nullopt;
  co_return wholeOf(r.value);
}

void Bell::ringNow(int times, bool urgent) {
  runDetached(ring(times, urgent), log_, QStringLiteral("bell"), QStringLiteral("ringing the bell"));
}

QmlAnswer* Bell::volumeNow() {
  // The pointer goes in as a parameter, not a capture: parameters are copied into the coroutine's
  // frame, while captures would die with this temporary lambda. The guarded pointer lets the body
  // notice a bell that is already gone.
  return QmlAnswer::of(qobject_cast<QQmlEngine*>(qjsEngine(this)), [](QPointer<Bell> self) -> QCoro::Task<QVariant> {
    if (!self) co_return QVariant();
    const auto v = co_await self->volume();
    if (!v) co_return QVariant();
    co_return QVariantMap{{QStringLiteral("level"), v->first}, {QStringLiteral("max"), v->second}};
  }(this));
}

QmlAnswer* Bell::setVolumeNow(int level) {
  return QmlAnswer::of(qobject_cast<QQmlEngine*>(qjsEngine(this)), [](QPointer<Bell> self, int level) -> QCoro::Task<QVariant> {
    if (!self) co_return QVariant();
    const auto v = co_await self->setVolume(level);
    co_return v ? QVariant(*v) : QVariant();
  }(this, level));
}

}  // namespace tavrin
