// The program's one library object for the length of a call, with the local tables the shell's helpers use.
#pragma once

#include "core/db/MediaDb.h"

class CMediaTable;
class CThumbTable;

class SharedLibrary {
  public:
    SharedLibrary() : m_library(MediaDb::Acquire()) {}
    ~SharedLibrary() { MediaDb::Release(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    MediaDb& Library() { return *m_library; }
    // The local library's tables; null while it is not open.
    CMediaTable* LocalMedia();
    CThumbTable* LocalThumbs();

  private:
    MediaDb* m_library;
};
