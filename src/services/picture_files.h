#pragma once
// The menu pictures kept on the device's disk: each picture address is downloaded once (through the application's
// HTTP client) into a folder of the application-support folder, under a name made from the address. The menu
// repository fetches a menu's pictures ahead; the screens' picture loader reads through `PictureFilesClient`, which
// answers from the folder when the picture is there.

#include "net/http_client.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// Fetching a picture ahead of the screens.
class PicturePrefetch {
 public:
  virtual ~PicturePrefetch() = default;
  // Fetches a picture into the device's store; true when it is there afterwards. Never fails.
  virtual QCoro::Task<bool> fetch(QString url) = 0;
};

class PictureFiles : public PicturePrefetch {
 public:
  static constexpr const char* kFolder = "pictures";

  // `folder`: where the pictures go (created when needed).
  PictureFiles(HttpClient& http, QString folder, int timeoutMs = 90000);

  // The file a picture address is kept in (a hash of the address: no name from outside reaches the disk).
  QString fileFor(const QString& url) const;
  bool has(const QString& url) const;
  // The picture's bytes when it is kept here.
  std::optional<QByteArray> read(const QString& url) const;
  // Keeps a picture's bytes; false when they could not be written.
  bool keep(const QString& url, const QByteArray& bytes) const;
  QCoro::Task<bool> fetch(QString url) override;

  // Only web addresses are kept.
  static bool keepable(const QUrl& url);

 private:
  HttpClient& http_;
  QString folder_;
  int timeoutMs_;
};

// The HTTP client of the screens' picture loader: a picture kept on the device is answered from its file; any other
// is fetched through `inner` and, when it arrives whole (200), kept for next time.
class PictureFilesClient : public HttpClient {
 public:
  PictureFilesClient(HttpClient& inner, PictureFiles& files) : inner_(inner), files_(files) {}
  QCoro::Task<HttpResponse> send(HttpRequest request) override;

 private:
  HttpClient& inner_;
  PictureFiles& files_;
};

}  // namespace tavrin
