#pragma once
// The base addresses of the device API. Reads of device state go to `apiBase` (the hub server while it takes the
// reads, else the cloud); writes that the hub server takes over go to `writeBase` (the hub server whenever one is
// known); the profile reads, the branding read and mobile-till enrolment always go to `cloudBase`.

#include <QObject>
#include <QString>
#include <optional>

namespace tavrin {

class Config : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString cloudBase READ cloudBase NOTIFY changed)
  Q_PROPERTY(QString apiBase READ apiBase NOTIFY changed)
  Q_PROPERTY(QString writeBase READ writeBase NOTIFY changed)

 public:
  // The cloud's device API when nothing else is set.
  static constexpr const char* kBuiltInCloudBase = "https://api.tavrin.app";

  explicit Config(QString defaultCloudBase = QString::fromLatin1(kBuiltInCloudBase), QObject* parent = nullptr);

  const QString& defaultCloudBase() const { return defaultCloudBase_; }
  const QString& cloudBase() const { return cloudBase_; }
  const QString& apiBase() const { return apiBase_; }
  // "http://" and the hub server's address whenever one is known, else the cloud base.
  QString writeBase() const;

  void setCloudBase(const QString& base);
  void setApiBase(const QString& base);
  // The hub server's "{host}:{port}", or none; kept by the hub link.
  void setHubAddress(std::optional<QString> address);

 Q_SIGNALS:
  void changed();

 private:
  QString defaultCloudBase_;
  QString cloudBase_;
  QString apiBase_;
  std::optional<QString> hubAddress_;
};

}  // namespace tavrin
