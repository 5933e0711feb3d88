// Names for files copied into a folder that already holds files: nothing in the folder is ever replaced.
#pragma once

#include <string>

// `folder`/`fileName`, or, while that exists, the name with "-1", "-2", ... before its extension
// ("IMG_0001.JPG" -> "IMG_0001-1.JPG").
std::string MakeUniqueFileName(const std::string& folder, const std::string& fileName);

// The last component of a path ("/a/b/c.jpg" -> "c.jpg").
std::string FileNameOf(const std::string& path);
