#pragma once
// The key-value preferences store: one JSON object file in the application-support folder.
//
// Keys are dotted lower-camel paths kept flat at the top level ("terminal.printerEnabled"). A change is gathered
// onto the next turn of the event loop and written by the store's writer on a worker: one write at a time, and a
// write always takes the newest state (changes made while one is under way go out together in the next). A write
// is a temporary file that is flushed and renamed into place, so a power cut leaves either the old or the new file.
// A caller that needs its change on disk before it goes on awaits `written()`; `flush()` writes at once on the
// calling thread (at exit, before a planned restart). A stored value of the wrong type reads as absent.

#include "core/domain/json.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QTimer;

namespace tavrin {

class Preferences : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFileName = "preferences.json";

  explicit Preferences(QString path, QObject* parent = nullptr);
  ~Preferences() override;

  const QString& path() const { return path_; }
  bool contains(std::string_view key) const;
  // The raw stored value, or nullptr when absent. Valid until the key is set or removed.
  const Json* value(std::string_view key) const;

  std::optional<QString> getString(std::string_view key) const;
  std::optional<std::int64_t> getInt(std::string_view key) const;
  std::optional<double> getDouble(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  std::optional<QStringList> getStringList(std::string_view key) const;
  std::optional<Json> getJson(std::string_view key) const;

  void setString(std::string_view key, const QString& v);
  void setInt(std::string_view key, std::int64_t v);
  void setDouble(std::string_view key, double v);
  void setBool(std::string_view key, bool v);
  void setStringList(std::string_view key, const QStringList& v);
  void setJson(std::string_view key, Json v);
  // An object value given member by member, each shared as it is: a large member that did not change since the
  // last call is neither copied nor written out again on this thread. It reads and is stored as the same object.
  using Members = std::vector<std::pair<std::string, std::shared_ptr<const Json>>>;
  void setMembers(std::string_view key, Members members);
  void remove(std::string_view key);

  // Once every change made so far is on disk: true; false when the write that carried them failed.
  QCoro::Task<bool> written();
  // The same as a call-back: `done` runs on this thread once the changes made so far are on disk (true) or their
  // write failed (false); never after `context` has gone.
  void whenWritten(QObject* context, std::function<void(bool)> done);
  // Waits for a write under way and writes what is pending now, on the calling thread; false when the file could
  // not be written (the changes stay pending).
  bool flush();
  // Changes not on disk yet.
  bool dirty() const { return changes_ != onDisk_; }
  // The last write failed and none has succeeded since.
  bool failing() const { return failing_; }
  // A write is under way on the writer.
  bool writing() const { return writing_; }

 Q_SIGNALS:
  void changed(const QString& key);
  // A write failed (the changes stay pending and go out with the next one).
  void writeFailed(const QString& why);

 private:
  struct Entry {
    std::string key;
    // The value; for one given member by member, made from `members` when it is first read.
    mutable std::shared_ptr<const Json> value;
    std::shared_ptr<const Members> members;
  };
  using Snapshot = std::vector<Entry>;
  struct Waiter {
    std::uint64_t change;
    QPointer<QObject> context;
    bool hasContext;
    std::function<void(bool)> done;
  };
  struct Outcome {
    bool ok = false;
    QString why;
  };

  void load();
  void touched(std::string_view key);
  Entry* find(std::string_view key);
  const Entry* find(std::string_view key) const;
  void startWrite();
  void finished(std::uint64_t change, const Outcome& outcome, bool inLoop);
  // Tells the waiters for changes up to `upTo`: at once from the event loop, else on its next turn.
  void settle(std::uint64_t upTo, bool ok, bool inLoop);
  static Outcome writeFile(const QString& path, const Snapshot& snapshot);

  QString path_;
  Snapshot entries_;           // in the order the keys first came
  std::uint64_t changes_ = 0;  // changes made so far
  std::uint64_t onDisk_ = 0;   // the changes the file holds
  bool writing_ = false;
  QFuture<Outcome> write_;      // the write under way
  std::uint64_t writeChange_ = 0;  // the changes it carries
  std::uint64_t writeSerial_ = 0;  // which write it is
  bool failing_ = false;
  std::vector<Waiter> waiters_;
  QTimer* writeTimer_ = nullptr;
  std::unique_ptr<QThreadPool> writer_;
};

}  // namespace tavrin
