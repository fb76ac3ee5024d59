/*
 * Walks a member through entering or changing a PIN, one full entry at a time. `push` collects
 * digits and calls `submit` on the last one; `submit` picks the step from what is already held: no
 * `current_` means verify, no `firstNew_` means take the new PIN, otherwise compare the repeat. A
 * matching repeat goes to `sendChange`, whose coroutine may outlive the sheet and reports back
 * through a guarded pointer.
 */
#include "ui/pin_sheet_state.h"

#include "ui/screen_text.h"
#include "ui/staff_pin.h"

#include <QPointer>

namespace tavrin {

PinSheetState::PinSheetState(StaffPin& pins, Params params, QObject* parent)
    : QObject(parent), pins_(pins), params_(std::move(params)), wantChange_(params_.change) {
  // A length of 0 or 13, for instance, falls back to `digitsFor`.
  digits_ = params_.digits >= 1 && params_.digits <= 12 ? params_.digits : StaffPin::digitsFor(params_.member);
}

QString PinSheetState::title() const {
  if (changing()) return firstNew_ ? QStringLiteral("Type it again") : QStringLiteral("New PIN");
  return wantChange_ ? QStringLiteral("Your current PIN") : QStringLiteral("Enter your PIN");
}

bool PinSheetState::startingNotice() const { return StaffPin::isDefault(params_.member) && !changing(); }

void PinSheetState::push(const QString& key) {
  if (busy_ || entry_.size() >= digits_) return;
  if (key.size() != 1 || key[0] < QLatin1Char('0') || key[0] > QLatin1Char('9')) return;
  entry_ += key;
  error_.reset();
  Q_EMIT changed();
  if (entry_.size() == digits_) submit();
}

void PinSheetState::backspace() {
  if (busy_ || entry_.isEmpty()) return;
  entry_.chop(1);
  Q_EMIT changed();
}

void PinSheetState::startChange() {
  if (busy_) return;
  wantChange_ = true;
  entry_.clear();
  error_.reset();
  Q_EMIT changed();
}

void PinSheetState::submit() {
  const QString typed = entry_;
  // Emptied before the outcome is known, so every step starts the next entry from zero digits.
  entry_.clear();
  if (!current_) {
    if (!pins_.verify(params_.member, typed)) {
      error_ = QStringLiteral("That PIN is not right");
    } else if (wantChange_) {
      current_ = typed;
      error_.reset();
    } else {
      Q_EMIT changed();
      if (params_.onVerified) params_.onVerified(typed);
      Q_EMIT done();
      return;
    }
  } else if (!firstNew_) {
    // Where there is no starting PIN, any new PIN goes on to the repeat.
    const auto start = pins_.staffStartingPin();
    if (start && typed == *start) {
      error_ = QStringLiteral("Pick something other than ") + typed;
    } else {
      firstNew_ = typed;
    }
  } else if (typed == *firstNew_) {
    // Set before sending: `push`, `backspace` and `startChange` all do nothing while it is on.
    busy_ = true;
    Q_EMIT changed();
    sendChange(*current_, typed);
    return;
  } else {
    // Only the new PIN is dropped; `current_` stays verified, so the title returns to "New PIN"
    // rather than asking for the current one.
    firstNew_.reset();
    error_ = QStringLiteral("Those did not match — start again");
  }
  Q_EMIT changed();
}

namespace {

// The change itself runs on its own, unawaited; it ends quietly whatever happens.
QCoro::Task<> changeAndTell(QPointer<PinSheetState> sheet, StaffPin& pins, QString current, QString token, QString next,
                            QString staffId, std::function<void(const QString&)> onNewHash,
                            std::function<void(std::optional<QString>)> finish) {
  // Stays empty on success, which is how `finish` tells the outcomes apart. The strings are taken
  // by value because they must last across the wait; `pins` is a reference and has to outlive the
  // request.
  std::optional<QString> failure;
  try {
    const QString hash = co_await pins.change(std::move(current), std::move(token), std::move(next), std::move(staffId));
    if (onNewHash) onNewHash(hash);
  } catch (const std::exception& e) {
    failure = screenTextOf(e);
  } catch (...) {
    failure = QStringLiteral("Could not change the PIN");
  }
  if (sheet) finish(failure);
}

}  // namespace

void PinSheetState::sendChange(QString current, QString next) {
  QPointer<PinSheetState> self(this);
  changeAndTell(self, pins_, std::move(current), params_.deviceToken, std::move(next), params_.member.id,
                params_.onNewHash, [self](std::optional<QString> failure) {
                  if (!self) return;
                  self->busy_ = false;
                  if (failure) {
                    // As after a mismatch, the member chooses the new PIN again without retyping
                    // the current one.
                    self->firstNew_.reset();
                    self->error_ = *failure;
                    Q_EMIT self->changed();
                  } else {
                    Q_EMIT self->changed();
                    Q_EMIT self->done();
                  }
                });
}

}  // namespace tavrin
