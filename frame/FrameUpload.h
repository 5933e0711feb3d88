// The frame's upload setup while it lives: the workers it makes for the upload windows record their media in
// the program's library and tell the frame when the cloud copy is stored.
#pragma once

#include <memory>

#include "platform/ui/Afx.h"
#include "shell/app/SharedLibrary.h"

namespace cloud {
class CUploadWorker;
}  // namespace cloud

class CFrameUploads {
  public:
    // frame: outlives this object.
    explicit CFrameUploads(CWnd& frame) : m_frame(frame) {}
    CFrameUploads(const CFrameUploads&) = delete;
    CFrameUploads& operator=(const CFrameUploads&) = delete;

    MediaDb& Library() { return m_library.Library(); }
    // The worker of an upload job kind (the frame's transfers hand this maker to the upload windows).
    std::unique_ptr<cloud::CUploadWorker> MakeWorker(int kind);

  private:
    CWnd& m_frame;
    SharedLibrary m_library;
};
