/*
 * Serves pictures to the screens from a bounded in-memory cache and fetches the missing ones. A
 * request first looks in the cache on the image loader's thread; on a miss it queues a fetch to
 * the provider's own thread, which sends the HTTP request, hands decoding to a worker thread,
 * stores the result and finishes the response. The cache and each response are therefore used from
 * several threads, each behind its own mutex. Failures travel as an error text in the response.
 */
#include "shell/picture_cache.h"

#include "net/http_client.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QMutexLocker>
#include <QPointer>
#include <QQuickTextureFactory>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

namespace tavrin {

// --- cache ------------------------------------------------------------------------------------------------------

std::optional<QImage> PictureCache::find(const QString& key) {
  QMutexLocker lock(&mutex_);
  const auto it = index_.constFind(key);
  if (it == index_.constEnd()) return std::nullopt;
  // Splicing moves the list node without copying it, and iterators to it stay valid, so the index
  // needs no update.
  entries_.splice(entries_.begin(), entries_, *it);
  return entries_.front().image;
}

// The caller holds the mutex. The list node goes last, because the byte count and the index key
// are read from it.
void PictureCache::dropEntry(std::list<Entry>::iterator it) {
  bytes_ -= it->bytes;
  index_.remove(it->key);
  entries_.erase(it);
}

void PictureCache::put(const QString& key, const QImage& image) {
  const qint64 size = image.sizeInBytes();
  QMutexLocker lock(&mutex_);
  // The old entry leaves before the new picture is judged. Storing a null or oversized picture
  // under a held key thus removes what was there, and a replaced picture is not counted twice in
  // the limits below.
  if (const auto it = index_.constFind(key); it != index_.constEnd()) dropEntry(*it);
  if (image.isNull() || size > maxBytes_ || maxPictures_ <= 0) return;
  // Evicts from the back, the least recently used end. With a limit of 100 bytes and pictures of
  // 60 (oldest) and 30 held, a new one of 50 gives 140, so the 60 is dropped and 80 fits. The loop
  // ends at the latest with an empty list, since the size alone was checked above.
  while (!entries_.empty() && (bytes_ + size > maxBytes_ || int(entries_.size()) + 1 > maxPictures_))
    dropEntry(std::prev(entries_.end()));
  entries_.push_front(Entry{key, image, size});
  index_.insert(key, entries_.begin());
  bytes_ += size;
}

qint64 PictureCache::bytes() const {
  QMutexLocker lock(&mutex_);
  return bytes_;
}

int PictureCache::count() const {
  QMutexLocker lock(&mutex_);
  return int(entries_.size());
}

bool PictureCache::contains(const QString& key) const {
  QMutexLocker lock(&mutex_);
  return index_.contains(key);
}

// --- provider ---------------------------------------------------------------------------------------------------

namespace {

// One picture on its way to a screen. It lives on the UI thread while its picture is fetched; the image loader's
// thread reads the result once `finished` is out.
class PictureResponse : public QQuickImageResponse {
 public:
  QQuickTextureFactory* textureFactory() const override {
    QMutexLocker lock(&mutex_);
    return image_.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image_);
  }
  QString errorString() const override {
    QMutexLocker lock(&mutex_);
    return error_;
  }
  // Only raises a flag, which the fetch reads once the HTTP answer is in; a request under way is
  // not interrupted, and the response still finishes.
  void cancel() override { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  void finishWith(const QImage& image, const QString& error) {
    {
      QMutexLocker lock(&mutex_);
      image_ = image;
      error_ = error;
    }
    // Emitted after the lock is released: a directly connected handler that asks for the texture
    // or the error takes the same mutex, which is not recursive, and would deadlock.
    Q_EMIT finished();
  }

 private:
  mutable QMutex mutex_;
  QImage image_;
  QString error_;
  std::atomic<bool> cancelled_{false};
};

// Runs on a worker thread and uses nothing but its arguments. A picture is only ever shrunk, with
// its proportions kept: 800x600 asked for at 400x400 becomes 400x300, and so does a request for
// width 400 with height 0. Bytes that cannot be decoded give a null image.
QImage decoded(const QByteArray& bytes, QSize requested) {
  QImage image;
  if (!image.loadFromData(bytes)) return {};
  // Kept no larger than the screen asked for: the cache holds what is drawn.
  if (requested.isValid() && requested.width() > 0 && requested.height() > 0 &&
      (image.width() > requested.width() || image.height() > requested.height()))
    image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  else if (requested.width() > 0 && requested.height() <= 0 && image.width() > requested.width())
    image = image.scaledToWidth(requested.width(), Qt::SmoothTransformation);
  else if (requested.height() > 0 && requested.width() <= 0 && image.height() > requested.height())
    image = image.scaledToHeight(requested.height(), Qt::SmoothTransformation);
  return image;
}

// The arguments other than `http` are held by value, because the coroutine outlives the queued
// call that starts it. The shared pointer keeps the cache alive until the fetch ends.
QCoro::Task<> fetch(HttpClient& http, std::shared_ptr<PictureCache> cache, QPointer<PictureResponse> response,
                    QUrl url, QSize requested, QString key, int timeoutMs) {
  QImage image;
  QString error;
  try {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    const HttpResponse answer = co_await http.send(std::move(request));
    if (!answer.ok()) {
      error = QStringLiteral("The picture could not be loaded (HTTP %1).").arg(answer.status);
    } else if (!response || response->cancelled()) {
      error = QStringLiteral("The picture is no longer wanted.");
    } else {
      // A response that goes away or is cancelled during decoding does not stop the picture from
      // being cached, so the next request for it is a hit.
      image = co_await QtConcurrent::run(decoded, answer.body, requested);
      if (image.isNull()) {
        error = QStringLiteral("The picture could not be read.");
      } else {
        cache->put(key, image);
      }
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // Checked again, since the response may have been deleted during either wait.
  if (response) response->finishWith(image, error);
}

}  // namespace

PictureProvider::PictureProvider(HttpClient& http, qint64 maxBytes, int maxPictures, int timeoutMs)
    : http_(http), cache_(std::make_shared<PictureCache>(maxBytes, maxPictures)), timeoutMs_(timeoutMs) {}

// The size leads the key, as in "400x300 " followed by the address. One picture shown at two sizes
// therefore takes two entries, and both count towards the limits.
QString PictureProvider::keyOf(const QString& address, const QSize& requestedSize) {
  return QString::number(requestedSize.width()) + QLatin1Char('x') + QString::number(requestedSize.height()) +
         QLatin1Char(' ') + address;
}

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
  // Runs on the image loader's thread.
  auto* response = new PictureResponse();
  const QString address = QUrl::fromPercentEncoding(id.toUtf8());
  const QUrl url(address, QUrl::StrictMode);
  const QString key = keyOf(address, requestedSize);
  if (const auto held = cache_->find(key)) {
    response->finishWith(*held, {});
    return response;
  }
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    response->finishWith({}, QStringLiteral("Not a picture address: ") + address);
    return response;
  }
  // The fetch runs on the UI thread, where the HTTP client lives; the response moves there with it.
  response->moveToThread(thread());
  // The guarded pointer lets the queued fetch notice that the response was deleted before its turn
  // came.
  QPointer<PictureResponse> guarded(response);
  QMetaObject::invokeMethod(
      this,
      [this, guarded, url, requestedSize, key] { fetch(http_, cache_, guarded, url, requestedSize, key, timeoutMs_); },
      Qt::QueuedConnection);
  return response;
}

}  // namespace tavrin
