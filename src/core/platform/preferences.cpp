#include "core/platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <memory>

namespace tavrin {

Preferences::Preferences(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {
  writeTimer_ = new QTimer(this);
  writeTimer_->setSingleShot(true);
  writeTimer_->setInterval(0);
  connect(writeTimer_, &QTimer::timeout, this, [this] { flush(); });
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
  load();
}

Preferences::~Preferences() { flush(); }

void Preferences::load() {
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  auto parsed = jr::parse(std::string_view(bytes.constData(), bytes.size()));
  // Anything but an object starts empty; the rescue at start-up has already moved a damaged file aside.
  if (parsed && parsed->is_object()) data_ = std::move(*parsed);
}

bool Preferences::contains(std::string_view key) const { return value(key) != nullptr; }

const Json* Preferences::value(std::string_view key) const {
  auto it = data_.find(key);
  if (it == data_.end() || it->is_null()) return nullptr;
  return &*it;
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
  data_[std::string(key)] = std::move(v);
  touched(key);
}

void Preferences::remove(std::string_view key) {
  auto it = data_.find(key);
  if (it == data_.end()) return;
  data_.erase(it);
  touched(key);
}

void Preferences::touched(std::string_view key) {
  dirty_ = true;
  scheduleWrite();
  Q_EMIT changed(QString::fromUtf8(key.data(), static_cast<int>(key.size())));
}

void Preferences::scheduleWrite() {
  if (!writeTimer_->isActive()) writeTimer_->start();
}

bool Preferences::flush() {
  if (!dirty_) return true;
  writeTimer_->stop();
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const std::string text = data_.dump();
  if (f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) return false;
  dirty_ = false;
  return true;
}

}  // namespace tavrin
