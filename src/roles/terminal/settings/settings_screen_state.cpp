/*
 * Keeps which section is open and, once a context is attached, builds the six section objects that
 * QML reads. They share that one context and have this object as parent. The till's own network
 * address is asked for last, on a worker thread, and goes back through the context to the room
 * section.
 */
#include "roles/terminal/settings/settings_screen_state.h"

#include "core/platform/tasks.h"
#include "roles/terminal/settings/settings_device.h"
#include "roles/terminal/settings/settings_payments.h"
#include "roles/terminal/settings/settings_printing.h"
#include "roles/terminal/settings/settings_room.h"
#include "roles/terminal/settings/settings_rules.h"
#include "roles/terminal/settings/settings_shop.h"
#include "roles/terminal/settings/settings_staff.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace tavrin {

SettingsScreenState::SettingsScreenState(QObject* parent) : SettingsPageState(parent) {}

SettingsScreenState::~SettingsScreenState() = default;

QStringList SettingsScreenState::sections() {
  // The position in this list is the section's index, so a new order changes what a given index
  // opens.
  return {QStringLiteral("Staff"),    QStringLiteral("This till"), QStringLiteral("The room"),
          QStringLiteral("The shop"), QStringLiteral("Printing"),  QStringLiteral("Payments")};
}

void SettingsScreenState::setSection(int section) {
  // An index outside 0 to 5 is ignored, and so is the open one, which sends no signal.
  if (section < 0 || section >= sections().size() || section == section_) return;
  section_ = section;
  Q_EMIT sectionChanged();
}

QString SettingsScreenState::buildLabel() const {
  // Empty until a context is attached.
  return context() ? settings_rules::buildLabel(context()->s().build) : QString();
}

QObject* SettingsScreenState::staffObject() const { return staff_; }
QObject* SettingsScreenState::deviceObject() const { return device_; }
QObject* SettingsScreenState::roomObject() const { return room_; }
QObject* SettingsScreenState::shopObject() const { return shop_; }
QObject* SettingsScreenState::printingObject() const { return printing_; }
QObject* SettingsScreenState::paymentsObject() const { return payments_; }

void SettingsScreenState::onAttached() {
  SettingsContext& ctx = *context();
  staff_ = new SettingsStaff(ctx, this);
  device_ = new SettingsDevice(ctx, this);
  room_ = new SettingsRoom(ctx, this);
  shop_ = new SettingsShop(ctx, this);
  printing_ = new SettingsPrinting(ctx, this);
  payments_ = new SettingsPayments(ctx, this);
  // Comes after the sections are built, so the room section is already listening when the address
  // arrives.
  if (ctx.s().lanAddress)
    runDetached(askLanAddress(), &ctx.s().log, QStringLiteral("settings"), QStringLiteral("network address"));
}

QCoro::Task<> SettingsScreenState::askLanAddress() {
  // Copied out here so the worker runs its own copy and does not reach into the context.
  std::function<std::optional<QString>()> ask = context()->s().lanAddress;
  const std::optional<QString> address = co_await scope_(QtConcurrent::run(ask));
  // The context may have gone during the wait, so it is looked up again before use.
  if (!context()) co_return;
  context()->setLanAddress(address);
}

}  // namespace tavrin
