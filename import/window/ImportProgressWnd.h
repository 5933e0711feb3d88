// The small skinned popup every import shows over the main frame. It receives the import workers' messages
// on the user-interface thread, shows the folder being scanned, a counter and the newest medium's
// thumbnail, and hands each finished media object to the library inside the import's transaction. Command
// 101 and Esc stop the import. The frame stays disabled while the window lives; the window destroys itself
// (and its object) when the import has finished.
#pragma once

#include <memory>
#include <string>

#include "import/window/ImportReport.h"
#include "platform/ui/Afx.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/PreviewStatic.h"
#include "shell/skin/SkinWnd.h"

class CCloudImportQueue;
class IImportHost;
class CImportManager;
class CLibraryOps;
class CMediaObject;
class MediaDb;

// The commands that open the window (also what its counter shows).
inline constexpr int kImportFromDeviceCommand = 16110;
inline constexpr int kImportFilesCommand = 16111;
inline constexpr int kImportFoldersCommand = 16112;

class CImportProgressWnd : public CSkinWnd {
  public:
    static constexpr int kStopCommand = 101;
    // Update kinds.
    static constexpr int kShowStatus = 1;
    static constexpr int kShowCounter = 2;
    static constexpr int kShowMedium = 0;
    // A result that never comes ends the wait after this long without progress.
    static constexpr UINT kResultWaitMs = 100000;

    explicit CImportProgressWnd(IImportHost& host);
    ~CImportProgressWnd() override;

    void SetCommandId(int id) { m_commandId = id; }
    int CommandId() const { return m_commandId; }

    // The one routine that changes what the window shows (nothing while no worker runs): kind 1 the status
    // text, kind 2 the counter, kind 0 a new thumbnail (JPEG bytes) and file name, then the counter.
    void Update(int kind, const unsigned char* data, std::size_t size, const char* text);
    // Stops the import (command 101, Esc).
    void OnStop();

    const std::string& StatusText() const { return m_statusText; }
    std::string CounterText() const;
    std::string FileNameText() const;
    int ScannedCount() const { return m_scanned; }
    int ResultsCount() const { return m_results; }
    const ImportReport& Report() const { return m_report; }
    bool Shown() const { return m_shown; }
    CPreviewStatic& Preview() { return m_preview; }

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnActivateApp(BOOL active, DWORD thread);
    afx_msg LRESULT OnDeviceFile(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeviceDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportFinished(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStopCommand() { OnStop(); }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

  private:
    bool HasWorker() const;
    void ShowFirstTime();
    void ShowThumbnail(const unsigned char* data, std::size_t size, const char* path);
    // Esc queued for this window stops the import; true when it did.
    bool HandleQueuedKeys();
    void AddToLibrary(std::unique_ptr<CMediaObject> object);
    // Ends the import once every scheduled result has arrived (or the wait gave up).
    void CompleteImportIfDone();
    void CompleteImport();
    // The cloud import's upload of the media that wait; the import window hides once it begins.
    void UploadToCloud();

    CGraphStatic m_count;
    CGraphStatic m_fileName;
    CPreviewStatic m_preview{nullptr};  // shown the pictures the import hands it
    bool m_shown = false;
    CFont m_font;
    std::string m_statusText = "Import";
    MediaDb* m_library = nullptr;
    CLibraryOps* m_ops = nullptr;
    CImportManager* m_manager = nullptr;
    int m_commandId = kImportFilesCommand;
    int m_scanned = 0;
    int m_results = 0;
    // Set by WM_IMPORT_FINISHED: the import ends when the results reach the scheduled count.
    bool m_finishing = false;
    bool m_completed = false;
    int m_scheduled = 0;
    // In the cloud library: the new media waiting for their upload at the end of the import.
    std::unique_ptr<CCloudImportQueue> m_cloudQueue;
    // What the import did not take, told when it ends.
    ImportReport m_report;
    IImportHost& m_host;
};

// The message box (over `owner`, which may be null) at the end of an import that did not take every file:
// the counts by reason and the files (the whole list in a file of the user's data folder when it is long).
// Nothing when the report is empty.
void TellWhatWasNotImported(const ImportReport& report, int imported, CWnd* owner);
