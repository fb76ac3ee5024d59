#include "services/menu_cache_store.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

namespace tavrin {

struct MenuCacheStore::File {
  QString path;
  std::mutex mutex;
  std::uint64_t asked = 0;    // the last place in the order handed out (UI thread)
  std::uint64_t written = 0;  // the newest place written or forgotten (under the mutex)

  std::optional<QByteArray> readText() const {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = f.readAll();
    if (text.isEmpty() || text.front() != '{') return std::nullopt;
    return text;
  }

  bool writeText(const QByteArray& text, std::uint64_t place) {
    std::lock_guard lock(mutex);
    if (place <= written) return false;
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(text) != text.size()) {
      f.cancelWriting();
      return false;
    }
    if (!f.commit()) return false;
    written = place;
    return true;
  }

  void forget(std::uint64_t place) {
    std::lock_guard lock(mutex);
    written = std::max(written, place);
    QFile::remove(path);
  }
};

MenuCacheStore::MenuCacheStore(const QString& folder, QObject* parent)
    : QObject(parent), file_(std::make_shared<File>()) {
  file_->path = QDir(folder).filePath(QString::fromLatin1(kFileName));
}

MenuCacheStore::~MenuCacheStore() = default;

QString MenuCacheStore::path() const { return file_->path; }

QCoro::Task<std::optional<QByteArray>> MenuCacheStore::read() const {
  std::shared_ptr<File> file = file_;
  co_return co_await QtConcurrent::run([file] { return file->readText(); });
}

QCoro::Task<bool> MenuCacheStore::write(QByteArray text) {
  std::shared_ptr<File> file = file_;
  const std::uint64_t place = ++file->asked;
  co_return co_await QtConcurrent::run([file, text = std::move(text), place] { return file->writeText(text, place); });
}

QCoro::Task<bool> MenuCacheStore::write(std::function<QByteArray(const std::optional<QByteArray>&)> make) {
  std::shared_ptr<File> file = file_;
  const std::uint64_t place = ++file->asked;
  co_return co_await QtConcurrent::run([file, make = std::move(make), place] {
    const QByteArray text = make(file->readText());
    return file->writeText(text, place);
  });
}

QCoro::Task<> MenuCacheStore::forgetCache() {
  std::shared_ptr<File> file = file_;
  const std::uint64_t place = ++file->asked;
  co_await QtConcurrent::run([file, place] { file->forget(place); });
}

}  // namespace tavrin
