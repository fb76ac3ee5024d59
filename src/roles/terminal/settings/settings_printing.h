#pragma once
// "Printing": the way to this device's printer screen. The screen is opened by its address on the till's
// navigator, so nothing here links to it; when it cannot be made, the settings say so.

#include "roles/terminal/settings/settings_section.h"

#include <QUrl>

namespace tavrin {

class SettingsPrinting : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(QUrl page READ page CONSTANT)
  Q_PROPERTY(int requests READ requests NOTIFY changed)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Diagnostics/DevicePrinterScreen.qml";
  static constexpr int kMissingMs = 4000;

  explicit SettingsPrinting(SettingsContext& context, QObject* parent = nullptr);

  QUrl page() const { return QUrl(QString::fromLatin1(kPage)); }
  // How many times the printer screen was asked for.
  int requests() const { return requests_; }

  // Asks the screen to open the printer page.
  Q_INVOKABLE void open();
  // The page could not be made: a notice says so.
  Q_INVOKABLE void notAvailable(const QString& reason);

 Q_SIGNALS:
  void openRequested(const QUrl& page);

 private:
  int requests_ = 0;
};

}  // namespace tavrin
