/*
 * Returns an archive folder's page, writing it from the folder's index first when only the index
 * exists.
 */
#include "app/FolderPage.h"

#include <system_error>

#include "archive/ArchiveIndex.h"
#include "catalogue/Catalogue.h"
#include "platform/files/FileLock.h"

namespace singrove {

std::optional<std::filesystem::path> FolderPage(const std::filesystem::path& folder,
                                                const std::string& uid) {
  std::error_code error;
  const std::filesystem::path page = folder / catalogue::kPageFileName;
  if (std::filesystem::is_regular_file(page, error)) return page;
  if (!std::filesystem::is_regular_file(folder / archive::kIndexFileName, error)) return {};
  FileLock lock;
  // The catalogue is written only under the folder's lock; a folder that is held, or whose lock
  // fails, gets nothing.
  if (TakeFolderLock(lock, folder).status != LockResult::Status::kTaken) return {};
  catalogue::WriteCatalogue(
      {.folder = folder,
       .uid = uid,
       .entries = archive::ReadIndex(folder / archive::kIndexFileName).entries});
  // Checked again after writing, since WriteCatalogue reports nothing here; if no page came of it,
  // the result is empty.
  if (std::filesystem::is_regular_file(page, error)) return page;
  return {};
}

}  // namespace singrove
