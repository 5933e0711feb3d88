// The frame's upload setup while it lives: the upload windows' jobs record their media in the program's
// library and tell the frame when the cloud copy is stored.
#pragma once

#include "platform/ui/Afx.h"
#include "shell/app/SharedLibrary.h"

class CFrameUploads {
  public:
    explicit CFrameUploads(CWnd& frame);
    // The upload windows make plain workers again.
    ~CFrameUploads();
    CFrameUploads(const CFrameUploads&) = delete;
    CFrameUploads& operator=(const CFrameUploads&) = delete;

    MediaDb& Library() { return m_library.Library(); }

  private:
    SharedLibrary m_library;
};
