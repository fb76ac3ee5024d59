/*
 * Keeps key-value settings in memory as shared immutable JSON values and writes them all to one
 * file in the background. Each change raises a counter and starts a timer; `startWrite` then hands
 * a snapshot to a worker thread, and `finished` records which change reached the disk and wakes
 * those waiting for it. `flush` does the same work synchronously, first collecting a write that is
 * still under way. The counter ties it together: a write settles only the waiters whose change its
 * snapshot already held.
 */
#include "core/platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <coroutine>
#include <exception>

namespace tavrin {

Preferences::Preferences(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), writer_(std::make_unique<QThreadPool>()) {
  // One thread means background writes to the file can't overlap.
  writer_->setMaxThreadCount(1);
  writeTimer_ = new QTimer(this);
  writeTimer_->setSingleShot(true);
  // A zero interval fires on the next turn of the event loop, so a burst of changes in one step
  // becomes one write.
  writeTimer_->setInterval(0);
  connect(writeTimer_, &QTimer::timeout, this, [this] { startWrite(); });
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
  load();
}

Preferences::~Preferences() {
  // Waiters that this call settles are queued on this object, and Qt drops queued calls to a
  // destroyed receiver, so they aren't run either.
  flush();
  // Whoever still waits is not woken inside this destructor, where what it would touch may be gone already.
  waiters_.clear();
  writer_->waitForDone();
}

void Preferences::load() {
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  auto parsed = jr::parse(std::string_view(bytes.constData(), bytes.size()), jr::kFileLimits);
  // Anything but an object starts empty; the rescue at start-up has already moved a damaged file aside.
  if (!parsed || !parsed->is_object()) return;
  // Loading fills the entries without going through `touched`, so it neither counts as a change
  // nor causes a write. A key met again keeps its place and takes the later value.
  for (auto& [key, value] : parsed->items()) {
    if (Entry* e = find(key))
      e->value = std::make_shared<const Json>(std::move(value));
    else
      entries_.push_back(Entry{key, std::make_shared<const Json>(std::move(value)), nullptr});
  }
}

Preferences::Entry* Preferences::find(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &*it;
}

const Preferences::Entry* Preferences::find(std::string_view key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &*it;
}

bool Preferences::contains(std::string_view key) const { return value(key) != nullptr; }

const Json* Preferences::value(std::string_view key) const {
  const Entry* e = find(key);
  if (!e) return nullptr;
  // An entry set through `setMembers` gets its whole object only when someone first reads it; the
  // result is kept for later reads. A null member pointer reads as JSON null.
  if (!e->value && e->members) {
    Json object = Json::object();
    for (const auto& [name, member] : *e->members) object[name] = member ? *member : Json();
    e->value = std::make_shared<const Json>(std::move(object));
  }
  // A stored null counts as absent for every reader, `contains` included. The pointer returned is
  // good only until the key is next set or removed.
  if (!e->value || e->value->is_null()) return nullptr;
  return e->value.get();
}

std::optional<QString> Preferences::getString(std::string_view key) const {
  const Json* v = value(key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<std::int64_t> Preferences::getInt(std::string_view key) const {
  const Json* v = value(key);
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) return jr::clampToInt64(static_cast<double>(v->get<std::uint64_t>()));
  return v->get<std::int64_t>();
}

std::optional<double> Preferences::getDouble(std::string_view key) const {
  const Json* v = value(key);
  // Whole numbers are accepted here, so a stored 3 reads as 3.0, while `getInt` turns down a
  // stored 3.0.
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> Preferences::getBool(std::string_view key) const {
  const Json* v = value(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<QStringList> Preferences::getStringList(std::string_view key) const {
  const Json* v = value(key);
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  out.reserve(static_cast<int>(v->size()));
  for (const auto& e : *v) {
    // One element of another type rejects the whole list; an empty array still gives an empty
    // list.
    if (!e.is_string()) return std::nullopt;
    out.push_back(QString::fromStdString(e.get_ref<const std::string&>()));
  }
  return out;
}

std::optional<Json> Preferences::getJson(std::string_view key) const {
  const Json* v = value(key);
  if (!v) return std::nullopt;
  return *v;
}

void Preferences::setString(std::string_view key, const QString& v) { setJson(key, v.toStdString()); }
void Preferences::setInt(std::string_view key, std::int64_t v) { setJson(key, v); }
void Preferences::setDouble(std::string_view key, double v) { setJson(key, v); }
void Preferences::setBool(std::string_view key, bool v) { setJson(key, v); }
void Preferences::setStringList(std::string_view key, const QStringList& v) {
  Json arr = Json::array();
  for (const auto& s : v) arr.push_back(s.toStdString());
  setJson(key, std::move(arr));
}

void Preferences::setJson(std::string_view key, Json v) {
  // A value is never changed in place: a write under way may be reading the one it replaces.
  auto value = std::make_shared<const Json>(std::move(v));
  if (Entry* e = find(key)) {
    e->value = std::move(value);
    // Stale members must go, since `writeFile` prefers them to the value.
    e->members.reset();
  } else {
    entries_.push_back(Entry{std::string(key), std::move(value), nullptr});
  }
  touched(key);
}

void Preferences::setMembers(std::string_view key, Members members) {
  auto shared = std::make_shared<const Members>(std::move(members));
  if (Entry* e = find(key)) {
    // Drops the object built from the earlier members, so that `value` builds it anew from these.
    e->value.reset();
    e->members = std::move(shared);
  } else {
    entries_.push_back(Entry{std::string(key), nullptr, std::move(shared)});
  }
  touched(key);
}

void Preferences::remove(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  // Removing a key that isn't there is no change: nothing is written or announced.
  if (it == entries_.end()) return;
  entries_.erase(it);
  touched(key);
}

void Preferences::touched(std::string_view key) {
  ++changes_;
  // While a write runs the timer stays off; `finished` sees the higher counter and starts it then.
  if (!writing_ && !writeTimer_->isActive()) writeTimer_->start();
  Q_EMIT changed(QString::fromUtf8(key.data(), static_cast<int>(key.size())));
}

// --- the writer -------------------------------------------------------------------------------------------------

Preferences::Outcome Preferences::writeFile(const QString& path, const Snapshot& snapshot) {
  // Runs on the worker or, from `flush`, on the caller's thread, so it uses only its arguments.
  // For a = 1 and b with one null member x the text is {"a":1,"b":{"x":null}}.
  try {
    // The same text as the whole object's compact dump: keys in their order, values as they are.
    std::string text = "{";
    bool first = true;
    for (const Entry& e : snapshot) {
      if (!first) text += ',';
      first = false;
      // With `replace`, invalid UTF-8 becomes a replacement character instead of an exception that
      // would fail the whole write.
      text += Json(e.key).dump(-1, ' ', false, Json::error_handler_t::replace);
      text += ':';
      if (e.members) {
        text += '{';
        bool firstMember = true;
        for (const auto& [name, member] : *e.members) {
          if (!firstMember) text += ',';
          firstMember = false;
          text += Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
          text += ':';
          text += member ? member->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string("null");
        }
        text += '}';
      } else {
        text += e.value ? e.value->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string("null");
      }
    }
    text += '}';
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on `commit`, so a failed write
    // leaves the previous file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {false, f.errorString()};
    if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
      const QString why = f.errorString();
      f.cancelWriting();
      return {false, why};
    }
    if (!f.commit()) return {false, f.errorString()};
    return {true, {}};
  } catch (const std::exception& e) {
    return {false, QString::fromUtf8(e.what())};
  }
}

void Preferences::startWrite() {
  writeTimer_->stop();
  if (writing_ || !dirty()) return;
  writing_ = true;
  // Remembers the last change the snapshot contains; later ones belong to the next write.
  writeChange_ = changes_;
  // The serial tells a late continuation that its write is no longer the current one, for example
  // when `flush` took write 3 and write 4 has started since.
  const std::uint64_t serial = ++writeSerial_;
  // The snapshot shares the values: taking it costs a pointer per key, whatever the size of the file.
  write_ = QtConcurrent::run(writer_.get(), &Preferences::writeFile, path_, entries_);
  write_.then(this, [this, serial](const Outcome& outcome) {
    if (writing_ && serial == writeSerial_) finished(writeChange_, outcome, true);  // else `flush` took it
  });
}

void Preferences::finished(std::uint64_t change, const Outcome& outcome, bool inLoop) {
  writing_ = false;
  if (outcome.ok) {
    onDisk_ = std::max(onDisk_, change);
    failing_ = false;
  } else {
    failing_ = true;
    Q_EMIT writeFailed(outcome.why);
  }
  settle(change, outcome.ok, inLoop);
  // What changed meanwhile goes out next, in one write; after a failure only a later change tries again.
  if (changes_ > change && !writeTimer_->isActive()) writeTimer_->start();
}

void Preferences::settle(std::uint64_t upTo, bool ok, bool inLoop) {
  // Due waiters are moved out before any is called, because a callback may call `whenWritten` and
  // alter `waiters_`.
  std::vector<Waiter> due;
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (it->change <= upTo) {
      due.push_back(std::move(*it));
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
  for (Waiter& w : due) {
    if (inLoop) {
      // A waiter that named a context is skipped once that object is gone; one without a context
      // is called regardless.
      if (!w.hasContext || w.context) w.done(ok);
      continue;
    }
    // From `flush` (at exit, at a restart, in a teardown) the waiters wake on the next turn of the event loop,
    // not inside the caller's own step.
    QMetaObject::invokeMethod(
        this,
        [w = std::move(w), ok] {
          if (!w.hasContext || w.context) w.done(ok);
        },
        Qt::QueuedConnection);
  }
}

void Preferences::whenWritten(QObject* context, std::function<void(bool)> done) {
  // With nothing left to write, the callback runs at once, inside this call.
  if (!dirty()) {
    done(true);
    return;
  }
  // The waiter is bound to the current change: at change 7 a running write of change 6 leaves it
  // waiting. A failed write that covers its change also releases it, with false.
  waiters_.push_back(Waiter{changes_, QPointer<QObject>(context), context != nullptr, std::move(done)});
  // This also makes a new attempt after a failed write, even when nothing has changed since.
  if (!writing_ && !writeTimer_->isActive()) writeTimer_->start();
}

QCoro::Task<bool> Preferences::written() {
  if (!dirty()) co_return true;
  struct Awaiter {
    Preferences* prefs;
    bool ok = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      // The awaiter lives in the suspended coroutine's frame, so `this` stays valid until the
      // callback resumes it.
      prefs->whenWritten(nullptr, [this, h](bool result) {
        ok = result;
        h.resume();
      });
    }
    bool await_resume() const noexcept { return ok; }
  };
  const bool ok = co_await Awaiter{this};
  co_return ok;
}

bool Preferences::flush() {
  if (writing_) {
    // The continuation set in `startWrite` needs the event loop, so the result is taken here
    // directly; clearing `writing_` makes that continuation do nothing later.
    write_.waitForFinished();
    finished(writeChange_, write_.result(), false);
  }
  // Still dirty here means that changes came after the snapshot or that the write failed; either
  // way one more write is made below, on this thread.
  if (!dirty()) return true;
  // `finished` may just have started the timer for the same changes that are written here.
  writeTimer_->stop();
  const std::uint64_t change = changes_;
  const Outcome outcome = writeFile(path_, entries_);
  if (outcome.ok) {
    onDisk_ = change;
    failing_ = false;
  } else {
    failing_ = true;
    Q_EMIT writeFailed(outcome.why);
  }
  settle(change, outcome.ok, false);
  return outcome.ok;
}

}  // namespace tavrin
