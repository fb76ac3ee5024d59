/*
 * Resolves the folders for the device's files, either under an overriding root or from the
 * system's standard locations.
 */
#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrin::Paths {

namespace {
QString g_root;
}

QString appSupport() {
  // Only the path is built here; creating the folder is left to the caller.
  if (!g_root.isEmpty()) return QDir(g_root).filePath(QStringLiteral("support"));
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documents() {
  if (!g_root.isEmpty()) return QDir(g_root).filePath(QStringLiteral("documents"));
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

std::optional<QString> externalStorage() { return std::nullopt; }

void overrideRoot(const QString& root) { g_root = root; }

}  // namespace tavrin::Paths
