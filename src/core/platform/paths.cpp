/*
 * Joins file names to two base folders, taken either from the system or from a given root.
 */
#include "core/platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrin {

Paths Paths::system() {
  return Paths{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), std::nullopt};
}

Paths Paths::under(const QString& root) {
  // Only paths are put together here; neither folder is created. Root "/tmp/x" gives
  // "/tmp/x/support" and "/tmp/x/documents".
  const QDir dir(root);
  return Paths{dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("documents")), std::nullopt};
}

QString Paths::supportFile(const QString& name) const { return QDir(appSupport).filePath(name); }
QString Paths::documentsFile(const QString& name) const { return QDir(documents).filePath(name); }

}  // namespace tavrin
