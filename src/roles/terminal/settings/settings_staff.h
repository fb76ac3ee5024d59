#pragma once
// "Staff": who is serving on this till, whether it prints kitchen tickets and receipts, the customer screen,
// changing a PIN, the way to the people, and the manager sign-in.
//
// A paper choice holds on this device at once and stays pending until the console takes it (the device session
// sends it again after every profile read that succeeds). A PIN typed here never reaches the log, a notice or an
// error text.

#include "roles/terminal/settings/settings_section.h"

#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class SettingsStaff : public SettingsSection {
  Q_OBJECT
  // {name, role, chosen}, in roster order.
  Q_PROPERTY(QVariantList roster READ roster NOTIFY changed)
  Q_PROPERTY(QString serving READ serving NOTIFY changed)
  Q_PROPERTY(bool kitchenTicket READ kitchenTicket NOTIFY changed)
  Q_PROPERTY(QString invoice READ invoice NOTIFY changed)
  // {value, title, subtitle}.
  Q_PROPERTY(QVariantList invoiceChoices READ invoiceChoices CONSTANT)
  Q_PROPERTY(bool customerScreen READ customerScreen NOTIFY changed)
  Q_PROPERTY(QString customerLine READ customerLine NOTIFY changed)
  Q_PROPERTY(bool managerSignedIn READ managerSignedIn NOTIFY changed)

 public:
  static constexpr int kPapersNoticeMs = 3000;
  static constexpr int kNoticeMs = 4000;

  explicit SettingsStaff(SettingsContext& context, QObject* parent = nullptr);

  QVariantList roster() const;
  QString serving() const;
  bool kitchenTicket() const;
  QString invoice() const;
  QVariantList invoiceChoices() const;
  bool customerScreen() const;
  QString customerLine() const;
  bool managerSignedIn() const { return ctx_.managerSignedIn(); }

  Q_INVOKABLE void choose(const QString& name);
  Q_INVOKABLE void logOut();
  Q_INVOKABLE void setKitchenTicket(bool on);
  Q_INVOKABLE void setInvoice(const QString& value);
  Q_INVOKABLE void setCustomerScreen(bool on);
  Q_INVOKABLE void changePin();
  Q_INVOKABLE void signIn();

  // The choice holds here at once; it is sent to the console, and a refusal or no answer says so for 3 s.
  QCoro::Task<> setPapers(std::optional<QString> invoice, std::optional<QString> prints);
  QCoro::Task<> changePinNow();
};

}  // namespace tavrin
