/*
 * Finds the settings file, preferring a folder under the platform's writable config location, and
 * finds data files next to the executable.
 */
#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "config/data_files.h"

namespace kestle::ui {

QString SettingsFilePath() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!base.isEmpty()) {
    const QString folder = QDir(base).filePath("Quorrel Software/Kestle");
    // mkpath creates the folder if it is missing; if that fails, or the path is not a directory,
    // the settings file falls back to the application directory, as it also does when no config
    // location exists.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
      return QDir(folder).filePath("Kestle.ini");
  }
  return QDir(QCoreApplication::applicationDirPath()).filePath("Kestle.ini");
}

QString DataFilePath(const QString& name) {
  const std::string found =
      FindDataFile(QCoreApplication::applicationDirPath().toStdString(), name.toStdString());
  return QString::fromStdString(found);
}

}  // namespace kestle::ui
