// The black-list entry a crash writes: async-signal-safe (no allocation, no locks, no stdio), so the crashing
// process can add the file that crashed an import to BlackList.ini whatever state its heap is in.
#pragma once

namespace crash {

// Adds `path` to section [BlackName] of the INI file at `iniPath`, as CBlackList writes it (under the first
// key from "0" the section does not hold, the path in quotes), unless the section lists it already. The
// file is rewritten through a temporary beside it and a rename, so a second failure midway leaves the old
// file whole. True when the path is listed afterwards. A file larger than 256 KiB is left alone.
bool AddToBlackListFile(const char* iniPath, const char* path);

}  // namespace crash
