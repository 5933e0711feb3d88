// The file-type filters, library drive and import folder of Option.ini in the common data folder. The
// minimum import sizes read from it go to the library object, where the import reads them.
#pragma once

#include <string>

#include "platform/base/Types.h"

class MediaDb;

class COptionConfig {
  public:
    // Every type of the media file-type table.
    static constexpr DWORD kAllTypes = 0xFFFFFFFFu;

    // Builds the Option.ini path and reads the masks, the minimum sizes (into the library object) and the
    // library drive. 0 when the path cannot be built, else 1.
    BOOL Load(MediaDb& library);

    std::string m_iniPath;
    // Library drive letter as its character code; 0 while none is chosen.
    int m_driveLetter = 0;
    // Bits of the media file-type table's picture and video rows that are accepted.
    DWORD m_pictureTypeMask = kAllTypes;
    DWORD m_videoTypeMask = kAllTypes;
};

// The application object's option settings (a record of this module's own while there is none).
COptionConfig& GetAppOptionConfig();

// Folder of the device imports: [Import] SaveInPath when it names a folder on a fixed drive; otherwise
// "<library drive root>/Vistrelle Imports", created when missing and written back to SaveInPath. False (and
// an empty path) when neither can be had.
BOOL GetImportDestination(const COptionConfig& options, std::string& path);

// Stores the path as [Import] SaveInPath when it exists and lies on a fixed drive. 1 when written.
BOOL SaveImportDestination(const COptionConfig& options, const char* path);
