#pragma once
// Choosing a picture for a menu item. On this machine the photo library is a file chooser over the pictures
// folder; there is no camera, so the camera answers that nothing was picked. Tests hand in a picker of their own.
//
// What the picker gives is prepared for the upload on a worker: scaled to at most 1600 pixels wide and encoded as
// JPEG at quality 82, so the upload's "image/jpeg" is true whatever the file was.

#include <QByteArray>
#include <QDir>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include <QQuickItem>

namespace tavrin {

enum class ImageSource { camera, library };

class ImagePicker : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The path of the picture picked over the screen that shows `over`, or none.
  virtual QCoro::Task<std::optional<QString>> pick(QPointer<QQuickItem> over, ImageSource source) = 0;
};

// The library: a chooser of picture files (`PictureChooser.qml`); the camera: none.
class FileImagePicker : public ImagePicker {
  Q_OBJECT

 public:
  using ImagePicker::ImagePicker;
  QCoro::Task<std::optional<QString>> pick(QPointer<QQuickItem> over, ImageSource source) override;
};

namespace picture_upload {

inline constexpr int kMaxWidth = 1600;
inline constexpr int kQuality = 82;

// The picture at `path` as JPEG, at most 1600 pixels wide; none when it cannot be read as a picture.
std::optional<QByteArray> jpegOf(const QString& path);
QFuture<std::optional<QByteArray>> jpegLater(QString path);

}  // namespace picture_upload

// The folders and picture files of one folder, for the chooser (QML: `PictureFolder`).
class PictureFolder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
  Q_PROPERTY(QStringList folders READ folders NOTIFY changed)
  Q_PROPERTY(QStringList pictures READ pictures NOTIFY changed)
  Q_PROPERTY(bool atTop READ atTop NOTIFY changed)

 public:
  explicit PictureFolder(QObject* parent = nullptr);

  const QString& path() const { return path_; }
  void setPath(const QString& path);
  const QStringList& folders() const { return folders_; }
  const QStringList& pictures() const { return pictures_; }
  bool atTop() const;

  Q_INVOKABLE void enter(const QString& folder);
  Q_INVOKABLE void up();
  Q_INVOKABLE QString fileOf(const QString& picture) const;
  Q_INVOKABLE QString urlOf(const QString& picture) const;

 Q_SIGNALS:
  void changed();

 private:
  QString path_;
  QStringList folders_;
  QStringList pictures_;
};

}  // namespace tavrin
