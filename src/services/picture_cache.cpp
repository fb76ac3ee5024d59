/*
 * Downloads pictures into a folder and skips the network for those already there. fileFor derives
 * the file name from the address alone, so has and fetch agree on where a picture lies without any
 * index. A file that exists is taken as complete and is not downloaded again.
 */
#include "services/picture_cache.h"

#include "net/http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace tavrin {

DiskPictureCache::DiskPictureCache(HttpClient& http, QString folder, int timeoutMs)
    : http_(http), folder_(std::move(folder)), timeoutMs_(timeoutMs) {}

QString DiskPictureCache::fileFor(const QString& url) const {
  const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QDir(folder_).filePath(QString::fromLatin1(hash));
}

bool DiskPictureCache::has(const QString& url) const { return QFile::exists(fileFor(url)); }

QCoro::Task<bool> DiskPictureCache::fetch(QString url) {
  if (has(url)) co_return true;
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) co_return false;
  HttpRequest request;
  request.url = address;
  request.timeoutMs = timeoutMs_;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (const std::exception&) {
    co_return false;
  }
  if (response.status != 200 || response.body.isEmpty()) co_return false;
  QDir().mkpath(folder_);
  // QSaveFile writes to a temporary file and moves it to the final name only on commit, so an
  // interrupted write leaves nothing that has would count as kept.
  QSaveFile file(fileFor(url));
  if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size()) co_return false;
  co_return file.commit();
}

}  // namespace tavrin
