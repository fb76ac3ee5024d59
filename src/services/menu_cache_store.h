#pragma once
// The menu cache file ("menu-cache.json" in the application-support folder) and the process-wide side of the menu
// repositories: the menu version that any repository last took (which the device headers send) and the hand-over
// of every downloaded menu to the shop hub.
//
// The file is read and written on worker threads. Each write goes to a temporary name of its own, is flushed and
// then renamed over the cache, so a reader or a crash never sees half a file. Writes (and forgetting the cache) run
// one after another in the order they were asked for: an older menu never lands on top of a newer one, a write
// that builds on the file sees every write asked before it, and nothing asked before unpairing outlives it.

#include "core/domain/json.h"
#include "session/session_links.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class MenuCacheStore : public QObject, public MenuCache {
  Q_OBJECT

 public:
  static constexpr const char* kFileName = "menu-cache.json";
  // Takes the cache object of every downloaded menu.
  using Downloaded = std::function<void(const Json&)>;

  // `folder`: the application-support folder.
  explicit MenuCacheStore(const QString& folder, QObject* parent = nullptr);
  ~MenuCacheStore() override;

  QString path() const;

  QString currentVersion() const override { return version_; }
  void setCurrentVersion(const QString& version) { version_ = version; }

  void setOnDownloaded(Downloaded handler) { onDownloaded_ = std::move(handler); }
  void clearOnDownloaded() { onDownloaded_ = nullptr; }
  const Downloaded& onDownloaded() const { return onDownloaded_; }

  // The cache file's text: none when there is no file, it is empty, it does not begin with "{", or it cannot be read.
  QCoro::Task<std::optional<QByteArray>> read() const;
  // Writes the cache once the writes asked before it have ended; false when it could not be written (the old file
  // stays).
  QCoro::Task<bool> write(QByteArray text);
  // A write whose text is made on the worker from the file as the writes before it left it.
  QCoro::Task<bool> write(std::function<QByteArray(const std::optional<QByteArray>& oldText)> make);
  // Deletes the cache file (failures swallowed).
  QCoro::Task<> forgetCache() override;

  struct File;  // the file's path and the order of writes, shared with the workers

 private:
  std::shared_ptr<File> file_;
  QFuture<void> tail_;  // the end of the last step asked for
  QString version_;
  Downloaded onDownloaded_;
};

}  // namespace tavrin
