/*
 * Answers whether a cloud medium is complete in the local cache and under which path. A medium of
 * known size is left to FindInMediaCache, which is given that size; otherwise the mere presence of
 * the file decides. An empty answer means there is no cache folder or no usable file name.
 */
#include "browse/model/CloudMediaCache.h"

#include <filesystem>

#include "browse/model/MediaCacheFolder.h"
#include "cloud/layout/ObjectKeys.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/OptionConfig.h"

namespace fs = std::filesystem;

cloud::MediaCacheAnswer LocalMediaCacheAnswer(const cloud::CloudMedium& medium) {
    std::string cache;
    if (!CreateDriveDataDir(kDriveCacheFolderName, cache, GetAppOptionConfig().m_driveLetter)) return {};
    // A key not of a stored medium's form names no file: the key comes from the library database.
    if (medium.size > 0) {
        std::string path;
        const bool complete = FindInMediaCache(medium.objectKey, &path, cache, medium.size);
        return {complete, path};
    }
    const auto name = cloud::layout::MediaCacheFileName(medium.objectKey);
    if (!name) return {};
    const std::string complete = (fs::path(cache) / *name).string();
    std::error_code error;
    // The error code overload does not throw; an unreadable path counts as absent and leads to the
    // partial file.
    if (fs::is_regular_file(complete, error)) return {true, complete};
    return {false, (fs::path(cache) / cloud::layout::PartialCacheFileName(medium.objectKey)).string()};
}
