// The local media cache folder (".cache" of the library drive): the complete copies of cloud media that
// were opened, and the partial (".sing") files their downloads write to.
#pragma once

#include <cstdint>
#include <string>

// Whether the medium of `objectKey` lies complete in the cache folder: its file exists and has exactly
// `expectedSize` bytes (more than 0). The path goes to `outPath` (when given): the complete file's, or the
// partial file's when the answer is no. A file of another size is a broken copy and is deleted. A key not of
// a stored medium's form names no file (the out path is emptied, nothing is touched): the file name comes
// from the library database and must never lead outside the folder.
bool FindInMediaCache(const std::string& objectKey, std::string* outPath, const std::string& cacheFolder,
                      std::int64_t expectedSize);

// Deletes everything in `folder` (files, links and folders, hidden ones too) and keeps the folder. Refuses
// (false, nothing deleted) an empty or relative path, the root, and the home folder or any folder above it.
// True when the folder is left empty.
bool DeleteFolderContents(const std::string& folder);
// Whether DeleteFolderContents refuses the folder.
bool IsProtectedFolder(const std::string& folder);
