#pragma once
// The application's build number and the build offers of the back office. Every device API request tells the
// server which build runs here (and that this device cannot install a build by itself); on this platform neither
// the offer nor the build check changes anything on the device.

#include "net/http_client.h"

#include <QString>
#include <optional>

namespace tavrin {

class DevLog;

class SelfUpdate {
 public:
  struct Offer {
    int build = 0;
    QString host;
    QString url;
  };

  // `log`: where a check that fails is told (none: nowhere).
  explicit SelfUpdate(HttpClient& http, int checkTimeoutMs = 10000, DevLog* log = nullptr);

  // Reads the build number from the application's version text ("1.0.0+5645": the part after the plus sign);
  // 0 when it does not parse.
  void init(const QString& versionText);
  int appBuild() const { return appBuild_; }

  // A build that the back office offers, to be fetched from the shop's hub server or hub till. This device
  // cannot install builds itself, so the offer is only kept.
  void offered(int build, const QString& host, const QString& url);
  const std::optional<Offer>& lastOffer() const { return lastOffer_; }

  // The build check against the cloud: asks whether an update exists; the answer changes nothing here.
  QCoro::Task<> check(QString cloudBase, HttpHeaders headers);

 private:
  HttpClient& http_;
  int checkTimeoutMs_;
  DevLog* log_;
  int appBuild_ = 0;
  std::optional<Offer> lastOffer_;
};

}  // namespace tavrin
