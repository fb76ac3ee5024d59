#pragma once
// The decoded pictures of the process (menu pictures, logos), bounded at 25 MiB and 100 pictures together.
//
// Screens load a picture through the engine's "picture" provider: `image://picture/` followed by the picture's
// address, percent-encoded (`encodeURIComponent`). The provider fetches it through the application's HTTP client
// (so it follows the same routing and time-outs as every other request), decodes it off the UI thread, scales it
// down to the size the screen asks for, and keeps it in the cache; the least recently used pictures leave first.

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <list>
#include <memory>
#include <optional>

namespace tavrin {

class HttpClient;

class PictureCache {
 public:
  static constexpr qint64 kMaxBytes = 26'214'400;
  static constexpr int kMaxPictures = 100;

  explicit PictureCache(qint64 maxBytes = kMaxBytes, int maxPictures = kMaxPictures)
      : maxBytes_(maxBytes), maxPictures_(maxPictures) {}

  // The picture, now the most recently used; none when it is not held.
  std::optional<QImage> find(const QString& key);
  // Keeps the picture, dropping the least recently used ones until both limits hold. A picture larger than the
  // whole byte limit is not kept.
  void put(const QString& key, const QImage& image);

  qint64 bytes() const;
  int count() const;
  bool contains(const QString& key) const;

 private:
  struct Entry {
    QString key;
    QImage image;
    qint64 bytes;
  };
  void dropEntry(std::list<Entry>::iterator it);

  const qint64 maxBytes_;
  const int maxPictures_;
  mutable QMutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  QHash<QString, std::list<Entry>::iterator> index_;
  qint64 bytes_ = 0;
};

class PictureProvider : public QQuickAsyncImageProvider {
 public:
  static constexpr const char* kId = "picture";
  static constexpr int kTimeoutMs = 20000;

  // `http` lives on the UI thread, where every fetch runs; it must outlive the provider's engine.
  PictureProvider(HttpClient& http, qint64 maxBytes = PictureCache::kMaxBytes,
                  int maxPictures = PictureCache::kMaxPictures, int timeoutMs = kTimeoutMs);

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

  PictureCache& cache() { return *cache_; }

  // The cache key of a picture at a requested size.
  static QString keyOf(const QString& address, const QSize& requestedSize);

 private:
  HttpClient& http_;
  std::shared_ptr<PictureCache> cache_;
  int timeoutMs_;
};

}  // namespace tavrin
