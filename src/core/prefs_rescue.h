#pragma once
// Keeps the preferences file readable across power cuts: a known-good ".backup" copy, a damaged file moved
// aside, and the newest good copy put back in its place. Runs once at start-up, before the store is opened.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavrin::PrefsRescue {

// The four tests a preferences file must pass: not empty, starts with "{", valid UTF-8, a JSON object.
bool holds(const QByteArray& bytes);

// Rescues the preferences file if needed and starts the 30-minute ".backup" copy. Never fails.
void settingsMustBeReadable();
// Restarts the periodic ".backup" copy (at most one timer per process).
void keepCopyFresh();
// One tick of the copy timer.
void refreshCopy();
// Whether the periodic copy is running (tests).
bool copyTimerRunning();
void stopCopyTimer();

// The stamp of a file moved aside: the local ISO time with every non-digit removed (17 digits, or 20 with the
// microseconds when there are any).
QString stampFor(const QDateTime& at, int micros = 0);
// The stamp of now.
QString stampNow();

}  // namespace tavrin::PrefsRescue
