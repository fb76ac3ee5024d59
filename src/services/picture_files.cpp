/*
 * Stores pictures on disk by address and serves them again without the network. Fetching ahead and
 * the client's send both store through keep and find files by the same hash of the address text.
 * An address must therefore be spelled identically on both paths to reach the same file.
 */
#include "services/picture_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace tavrin {

PictureFiles::PictureFiles(HttpClient& http, QString folder, int timeoutMs)
    : http_(http), folder_(std::move(folder)), timeoutMs_(timeoutMs) {}

bool PictureFiles::keepable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString PictureFiles::fileFor(const QString& url) const {
  const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QDir(folder_).filePath(QString::fromLatin1(hash));
}

bool PictureFiles::has(const QString& url) const { return QFile::exists(fileFor(url)); }

std::optional<QByteArray> PictureFiles::read(const QString& url) const {
  QFile f(fileFor(url));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.readAll();
  // An empty file counts as not kept, so send asks the network instead.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

bool PictureFiles::keep(const QString& url, const QByteArray& bytes) const {
  if (bytes.isEmpty()) return false;
  QDir().mkpath(folder_);
  // The final name appears only on commit, so read does not meet a half-written picture.
  QSaveFile file(fileFor(url));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  return file.commit();
}

QCoro::Task<bool> PictureFiles::fetch(QString url) {
  if (has(url)) co_return true;
  const QUrl address(url);
  if (!keepable(address)) co_return false;
  HttpRequest request;
  request.url = address;
  request.timeoutMs = timeoutMs_;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (const std::exception&) {
    co_return false;
  }
  if (response.status != 200) co_return false;
  co_return keep(url, response.body);
}

QCoro::Task<HttpResponse> PictureFilesClient::send(HttpRequest request) {
  const bool picture = request.method == "GET" && PictureFiles::keepable(request.url);
  // Taken before the request is moved into the inner client, and used as the key for both read and
  // keep.
  const QString url = request.url.toString();
  if (picture) {
    if (auto bytes = files_.read(url)) {
      // An answer from disk carries only the status and the bytes, no response headers.
      HttpResponse kept;
      kept.status = 200;
      kept.body = std::move(*bytes);
      co_return kept;
    }
  }
  HttpResponse answer = co_await inner_.send(std::move(request));
  // The result of keep is ignored: a full disk costs the stored copy, not the caller's answer.
  if (picture && answer.status == 200) files_.keep(url, answer.body);
  co_return answer;
}

}  // namespace tavrin
