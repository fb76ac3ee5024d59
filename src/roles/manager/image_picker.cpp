/*
 * Lets the user choose a picture file and turns such a file into JPEG bytes for an upload. The
 * picker opens a chooser sheet and answers with a path; the conversion reads, shrinks, flattens
 * and encodes the picture, either directly or on a worker thread. The folder object supplies a
 * chooser with names and resolves a name to a path or URL while it is in the current listing.
 */
#include "roles/manager/image_picker.h"

#include "ui/sheets.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

QCoro::Task<std::optional<QString>> FileImagePicker::pick(QPointer<QQuickItem> over, ImageSource source) {
  if (source == ImageSource::camera || !over) co_return std::nullopt;
  const QUrl chooser(QStringLiteral("qrc:/Tavrin/Manager/PictureChooser.qml"));
  const QVariantMap none;
  const auto answer = co_await sheets::openAt(over, chooser, none);
  // A sheet closed without an answer and an empty answer both count as nothing picked.
  if (!answer) co_return std::nullopt;
  const QString path = answer->toString();
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

namespace picture_upload {

std::optional<QByteArray> jpegOf(const QString& path) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, so a photo taken sideways is upright before it is
  // measured and scaled.
  reader.setAutoTransform(true);
  // A picture of absurd size is refused before it is decoded.
  const QSize size = reader.size();
  // The product needs 64 bits: 50,000 by 50,000 is 2.5 billion, more than a 32-bit int holds. A
  // format that does not tell its size passes here and is left to read().
  if (size.isValid() && qint64(size.width()) * size.height() > 100'000'000) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // The height follows the width, so 4000 by 3000 becomes 1600 by 1200. Narrower pictures are not
  // enlarged, and the height has no limit of its own.
  if (image.width() > kMaxWidth) image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
  if (image.hasAlphaChannel()) {
    // JPEG has no transparency: what was transparent becomes white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before the drawing.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    image = flat;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", kQuality)) return std::nullopt;
  return out;
}

QFuture<std::optional<QByteArray>> jpegLater(QString path) {
  // The worker owns its path, so the caller's string may go before the work ends.
  return QtConcurrent::run([path = std::move(path)] { return jpegOf(path); });
}

}  // namespace picture_upload

// --- the chooser's folder --------------------------------------------------------------------------------------

PictureFolder::PictureFolder(QObject* parent) : QObject(parent) {
  QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
  setPath(start);
}

// A folder that does not exist leaves the path and both lists as they were. Otherwise all three
// are replaced before the one signal, so a handler sees them in step.
void PictureFolder::setPath(const QString& path) {
  const QDir dir(path);
  if (!dir.exists()) return;
  path_ = dir.absolutePath();
  folders_ = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  static const QStringList kinds{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                 QStringLiteral("*.webp"), QStringLiteral("*.bmp"), QStringLiteral("*.gif")};
  // Name filters ignore case by default, so "*.jpg" also finds "PHOTO.JPG".
  pictures_ = dir.entryList(kinds, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  Q_EMIT changed();
}

bool PictureFolder::atTop() const { return QDir(path_).isRoot(); }

void PictureFolder::enter(const QString& folder) {
  // Only a folder of the list: a name never leads anywhere else.
  if (!folders_.contains(folder)) return;
  setPath(QDir(path_).filePath(folder));
}

void PictureFolder::up() {
  QDir dir(path_);
  // cdUp() fails at the root, which leaves the listing unchanged.
  if (dir.cdUp()) setPath(dir.absolutePath());
}

// A name outside the current listing, such as "../x.png", gives an empty string, and urlOf()
// passes that on.
QString PictureFolder::fileOf(const QString& picture) const {
  return pictures_.contains(picture) ? QDir(path_).filePath(picture) : QString();
}

QString PictureFolder::urlOf(const QString& picture) const {
  const QString file = fileOf(picture);
  return file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString();
}

}  // namespace tavrin
