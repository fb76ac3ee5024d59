#pragma once
// The key-value preferences store: one JSON object file in the application-support folder.
//
// Keys are dotted lower-camel paths kept flat at the top level ("terminal.printerEnabled"). Writes are coalesced
// onto the next turn of the event loop; `flush()` writes at once, and a write is always a temporary file that is
// flushed and renamed into place, so a power cut leaves either the old or the new file. A stored value of the
// wrong type reads as absent.

#include "core/domain/json.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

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
  // The raw stored value, or nullptr when absent.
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
  void remove(std::string_view key);

  // Writes pending changes now; false when the file could not be written (the changes stay pending).
  bool flush();
  bool dirty() const { return dirty_; }

 Q_SIGNALS:
  void changed(const QString& key);

 private:
  void load();
  void scheduleWrite();
  void touched(std::string_view key);

  QString path_;
  Json data_ = Json::object();
  bool dirty_ = false;
  QTimer* writeTimer_ = nullptr;
};

}  // namespace tavrin
