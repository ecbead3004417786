/*
 * Finds the program's own folder and locates data files in a fixed order of candidate folders. A
 * file counts as found only when it is a regular file. A directory, a missing path or a path that
 * cannot be checked all count as not found.
 */
#include "config/data_files.h"

#include <system_error>

#ifndef KESTLE_INSTALL_DATADIR
#define KESTLE_INSTALL_DATADIR "/usr/local/share/kestle"
#endif

namespace kestle {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  // The /proc/self/exe link names the running executable, so its parent is the program folder;
  // where the link cannot be read the result is empty.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::filesystem::path DefaultDataFolder() { return KESTLE_INSTALL_DATADIR; }

std::string FindDataFile(const std::filesystem::path& programFolder, std::string_view name,
                         const std::filesystem::path& installedDataDir) {
  if (name.empty()) return {};
  std::error_code ec;
  auto present = [&](const std::filesystem::path& p) {
    return std::filesystem::is_regular_file(p, ec);
  };
  // Both folder-relative paths are normalized, so "<prog>/../share/kestle/x" comes back as
  // "<parent>/share/kestle/x"; the installed-folder path is returned as built.
  if (!programFolder.empty()) {
    for (const std::filesystem::path& p :
         {programFolder / name, programFolder.parent_path() / "share" / "kestle" / name})
      if (present(p)) return p.lexically_normal().string();
  }
  if (!installedDataDir.empty() && present(installedDataDir / name))
    return (installedDataDir / name).string();
  return {};
}

}  // namespace kestle
