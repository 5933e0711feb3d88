// Merging this program's changes to the cloud library onto a newer version another program wrote. The
// changes are what differs between the base (the version this program read) and its own copy, found by the
// rows' own keys, never by their numbers, which each copy hands out by itself: media by their object key,
// events and places by their name, an event's media by the pair of both. Added rows are added, deleted ones
// deleted, and changed columns of a row set, so the other program's changes to other rows and columns stay.
#pragma once

#include <optional>
#include <string>

namespace cloud {

// Applies the changes from `basePath` to `minePath` onto the database file `theirsPath`, in one
// transaction. The number of changes that could not be kept (a row changed here that the other program
// deleted, a tag given to a medium or with an event that is gone), or nothing when the merge failed and
// `theirsPath` was left as it was.
std::optional<int> MergeLibraryChanges(const std::string& basePath, const std::string& minePath,
                                       const std::string& theirsPath);

}  // namespace cloud
