/*
 * Tells where a cloud medium lies in the drive's cache folder: the complete file when it exists,
 * else the path for its partial file.
 */
#include "browse/host/CloudMediaCache.h"

#include <filesystem>

#include "cloud/layout/ObjectKeys.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/OptionConfig.h"

namespace fs = std::filesystem;

cloud::MediaCacheAnswer LocalMediaCacheAnswer(const cloud::CloudMedium& medium) {
    std::string cache;
    if (!CreateDriveDataDir(kDriveCacheFolderName, cache, GetAppOptionConfig().m_driveLetter)) return {};
    const std::string complete = (fs::path(cache) / cloud::layout::CacheFileName(medium.objectKey)).string();
    std::error_code error;
    // With the error code a failed check does not throw; it counts as not complete.
    if (fs::is_regular_file(complete, error)) return {true, complete};
    return {false, (fs::path(cache) / cloud::layout::PartialCacheFileName(medium.objectKey)).string()};
}
