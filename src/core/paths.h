#pragma once
// Where the device keeps its files: the application-support folder (preferences, tavrin.db, caches) and the
// user's documents folder (the device log). Tests point both into a temporary folder.

#include <QString>
#include <optional>

namespace tavrin::Paths {

QString appSupport();
QString documents();
// Removable or shared storage for exports; a desktop has none.
std::optional<QString> externalStorage();

// Puts both folders under `root` ("support" and "documents"); an empty root goes back to the system folders.
void overrideRoot(const QString& root);

}  // namespace tavrin::Paths
