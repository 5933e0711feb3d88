// The import into the cloud library: while the cloud library is shown, every new medium of an import waits
// here (unless the cloud library holds it already) and goes up at the end of the import through the video
// parse and upload windows, recorded under its folder's tag.
#pragma once

#include <functional>
#include <memory>

#include "cloud/worker/UploadEntry.h"

class CWnd;
class IImportHost;
class MediaDb;

class CCloudImportQueue {
  public:
    // The host makes the video scanners of the upload and hands over the frame's transfer host.
    CCloudImportQueue(MediaDb& library, IImportHost& host) : m_library(library), m_host(host) {}

    // true when the medium waits for the upload; false when the cloud library holds it already (it is let
    // go) or no one is logged in.
    bool Queue(std::unique_ptr<CMediaObject> object);
    size_t Size() const { return m_batch.size(); }

    // Sends what waits, over the frame, after the checks of every upload; `hide` runs once they passed.
    // true when the upload window ran.
    bool Upload(CWnd& frame, const std::function<void()>& hide);

  private:
    MediaDb& m_library;
    IImportHost& m_host;
    cloud::UploadList m_batch;
};
