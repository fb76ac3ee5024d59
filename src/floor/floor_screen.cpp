// The shared part of the floor's screen states.
#include "floor/floor_screen.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"

namespace tavrin::floorplan {

// Screen states get their common ways here to ask questions, show messages and start tasks nobody
// awaits. Questions go to the services' asker, or to one the constructor makes when there is none.
// After dispose no more messages are shown.
QString failureText(const QString& text) {
  static const QString prefix = QStringLiteral("Exception: ");
  return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

namespace {

class NoPages : public FloorPages {
 public:
  // Each page ends at once with no answer, so a flow goes on as if the page had been closed.
  QCoro::Task<> bill(BillArgs) override { co_return; }
  QCoro::Task<std::optional<QString>> closeScreen(TableTab) override { co_return std::nullopt; }
  QCoro::Task<> addItems(QString) override { co_return; }
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs) override {
    co_return std::nullopt;
  }
};

}  // namespace

FloorPages& noPages() {
  static NoPages none;
  return none;
}

FloorScreen::FloorScreen(FloorServices services, QObject* parent) : QObject(parent), s_(std::move(services)) {
  // The test reads s_, because `services` has already been moved from.
  if (!s_.asker) ownAsker_ = std::make_unique<checkout::QmlCheckoutAsker>();
}

FloorScreen::~FloorScreen() {
  if (ownAsker_) ownAsker_->dismissAll();
}

void FloorScreen::dispose() {
  if (disposed_) return;
  // The flag is set first, so a dispose or say called during the steps below does nothing.
  disposed_ = true;
  scope_.close();
  for (const QMetaObject::Connection& c : std::as_const(heard_)) disconnect(c);
  heard_.clear();
  if (ownAsker_) ownAsker_->dismissAll();
}

checkout::CheckoutAsker& FloorScreen::asker() { return s_.asker ? *s_.asker : *ownAsker_; }

QCoro::Task<std::optional<QVariant>> FloorScreen::ask(QString kind, QVariantMap data) {
  checkout::Question q{std::move(kind), std::move(data)};
  return asker().ask(std::move(q));
}

void FloorScreen::say(const QString& text, bool error) {
  if (!disposed_) Q_EMIT toast(text, error);
}

// The log is held through a QPointer, since the detached task may outlive it.
void FloorScreen::run(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), QPointer<DevLog>(&s_.log), QStringLiteral("till"), QString::fromLatin1(what),
              LogLevel::warn);
}

}  // namespace tavrin::floorplan
