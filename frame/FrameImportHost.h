// The main frame's side of the import: the import commands and the import window they open reach the frame
// through it.
#pragma once

#include "import/window/ImportHost.h"

class CMyFrameWnd;

class CFrameImportHost final : public IImportHost {
  public:
    explicit CFrameImportHost(CMyFrameWnd& frame) : m_frame(frame) {}

    CWnd* FrameWindow() override;
    const MediaObjectMaker& MediaObjects() override;
    void SetImportWindowOpen(bool open) override;
    void ReturnToThumbnailGrid() override;
    void ShowRecentImports() override;
    void RefreshLibraryTotals() override;
    void FocusCurrentView() override;
    std::unique_ptr<cloud::VideoScanner> MakeVideoScanner() override;
    void RunDeviceImport(std::unique_ptr<std::string> deviceData) override;
    int RunFolderDialog(CFolderSelectionStore& store) override;
    const cloud::ui::CloudTransfers& Transfers() override;

  private:
    CMyFrameWnd& m_frame;
};
