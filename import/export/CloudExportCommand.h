// The export of cloud media: the web export dialog, then the cloud export window that copies the cached
// media and downloads the others into the destination, which opens afterwards when anything came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWnd;
class CWebExportDialog;
namespace cloud::ui {
class ITransferHost;
}  // namespace cloud::ui

struct CloudExportHooks {
    // Runs the dialog (DoModal); tests answer it themselves.
    std::function<int(CWebExportDialog&)> runDialog;
    // Opens the destination after the export (default: the export's folder opener).
    std::function<void(const std::string&)> openFolder;
};

// The media of the shown cloud library, exported over the frame; the host's thumbnail loader pauses
// meanwhile, and the export window takes the host. The number of media exported.
int RunCloudExportCommand(CWnd* frame, cloud::ui::ITransferHost& host,
                          const std::vector<std::int64_t>& mediaIds, const std::string& selectionTagName,
                          const CloudExportHooks& hooks = {});
