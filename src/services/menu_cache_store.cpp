#include "services/menu_cache_store.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

struct MenuCacheStore::File {
  QString path;

  std::optional<QByteArray> readText() const {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = f.readAll();
    if (text.isEmpty() || text.front() != '{') return std::nullopt;
    return text;
  }

  // A temporary file of its own, flushed to disk, then renamed over the cache.
  bool writeText(const QByteArray& text) const {
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(text) != text.size()) {
      f.cancelWriting();
      return false;
    }
    return f.commit();
  }

  void forget() const { QFile::remove(path); }
};

// The workers' side. Each step starts on the thread pool once the step before it has ended, so the writes land in
// the order they were asked for. The lambdas live in plain functions, not in the coroutines that await them
// (docs/layout.md, "Coroutines", rule 6).
namespace {

using File = MenuCacheStore::File;

QFuture<std::optional<QByteArray>> readLater(std::shared_ptr<File> file) {
  return QtConcurrent::run([file = std::move(file)] { return file->readText(); });
}

QFuture<bool> writeAfter(QFuture<void> before, std::shared_ptr<File> file, QByteArray text) {
  // The text is let go on the worker once written: a menu's megabytes are not freed on the UI thread.
  auto held = std::make_shared<QByteArray>(std::move(text));
  return before.then(QtFuture::Launch::Async, [file = std::move(file), held = std::move(held)] {
    const bool written = file->writeText(*held);
    held->clear();
    return written;
  });
}

QFuture<bool> makeAndWriteAfter(QFuture<void> before, std::shared_ptr<File> file,
                                std::function<QByteArray(const std::optional<QByteArray>&)> make) {
  return before.then(QtFuture::Launch::Async, [file = std::move(file), make = std::move(make)] {
    QByteArray text;
    try {
      text = make(file->readText());
    } catch (...) {
      return false;
    }
    return file->writeText(text);
  });
}

QFuture<void> forgetAfter(QFuture<void> before, std::shared_ptr<File> file) {
  return before.then(QtFuture::Launch::Async, [file = std::move(file)] { file->forget(); });
}

QFuture<void> endOf(QFuture<bool> step) {
  return step.then(QtFuture::Launch::Sync, [](bool) {});
}

}  // namespace

MenuCacheStore::MenuCacheStore(const QString& folder, QObject* parent)
    : QObject(parent), file_(std::make_shared<File>()), tail_(QtFuture::makeReadyFuture()) {
  file_->path = QDir(folder).filePath(QString::fromLatin1(kFileName));
}

MenuCacheStore::~MenuCacheStore() {
  // The writes asked for land before the store goes (at the end of the process, a menu is not lost for a few ms).
  tail_.waitForFinished();
}

QString MenuCacheStore::path() const { return file_->path; }

QCoro::Task<std::optional<QByteArray>> MenuCacheStore::read() const {
  QFuture<std::optional<QByteArray>> reading = readLater(file_);
  co_return co_await reading;
}

QCoro::Task<bool> MenuCacheStore::write(QByteArray text) {
  QFuture<bool> writing = writeAfter(tail_, file_, std::move(text));
  tail_ = endOf(writing);
  co_return co_await writing;
}

QCoro::Task<bool> MenuCacheStore::write(std::function<QByteArray(const std::optional<QByteArray>&)> make) {
  QFuture<bool> writing = makeAndWriteAfter(tail_, file_, std::move(make));
  tail_ = endOf(writing);
  co_return co_await writing;
}

QCoro::Task<> MenuCacheStore::forgetCache() {
  QFuture<void> forgetting = forgetAfter(tail_, file_);
  tail_ = forgetting;
  co_await forgetting;
}

}  // namespace tavrin
