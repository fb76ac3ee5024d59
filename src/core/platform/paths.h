#pragma once
// Where the device keeps its files: the application-support folder (preferences, tavrin.db, caches, the secure
// store's own file) and the user's documents folder (the device log). The application reads the system folders
// once; tests point both into a temporary folder.

#include <QString>
#include <optional>

namespace tavrin {

struct Paths {
  QString appSupport;
  QString documents;
  // Removable or shared storage for exports; a desktop has none.
  std::optional<QString> externalStorage;

  // The system's folders for this application.
  static Paths system();
  // "support" and "documents" under `root`.
  static Paths under(const QString& root);

  QString supportFile(const QString& name) const;
  QString documentsFile(const QString& name) const;
};

}  // namespace tavrin
