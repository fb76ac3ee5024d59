#pragma once
// The menu pictures kept on the device: each picture address is downloaded once (through the application-wide
// client) into a folder of the application-support folder, under a name made from the address, and the screens
// show it from there.

#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

class HttpClient;

class PictureCache {
 public:
  virtual ~PictureCache() = default;
  // Fetches a picture into the cache; true when it is there afterwards. Never fails.
  virtual QCoro::Task<bool> fetch(QString url) = 0;
};

class DiskPictureCache : public PictureCache {
 public:
  static constexpr const char* kFolder = "pictures";

  // `folder`: where the pictures go (created when needed).
  DiskPictureCache(HttpClient& http, QString folder, int timeoutMs = 90000);

  // The file a picture address is kept in (a hash of the address: no name from outside reaches the disk).
  QString fileFor(const QString& url) const;
  bool has(const QString& url) const;
  QCoro::Task<bool> fetch(QString url) override;

 private:
  HttpClient& http_;
  QString folder_;
  int timeoutMs_;
};

}  // namespace tavrin
