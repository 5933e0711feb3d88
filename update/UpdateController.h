// The main frame's side of updating: the automatic check when it is due, its notice, the manual check
// (command 502) with its answers, and the package download and hand-off. The frame holds one controller; it
// owns at most one worker (replaced by every check, kept after a check for the download) and one notice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Afx.h"
#include "update/PatchWnd.h"
#include "update/UpdateChecker.h"

class CTipPopupWnd;

struct UpdateSettings {
    UpdateEndpoint endpoint;
    std::string mainIni;  // Main.ini: [Main] LastCheckUpdate and UpdateCheckDays
    PatchSetup patch;     // the frame and the folders of the hand-off
    std::function<void(const std::string&)> showTrayBalloon;
    // Pauses (true) or resumes the grid's thumbnail loader while a modal update window runs; true when it
    // paused one (the frame pauses only in the cloud library).
    std::function<bool(bool)> pauseThumbnails;
};

class CUpdateController {
  public:
    CUpdateController(CWnd& frame, UpdateSettings settings);
    ~CUpdateController();
    CUpdateController(const CUpdateController&) = delete;
    CUpdateController& operator=(const CUpdateController&) = delete;

    // When the frame is first shown: a check with two attempts when none runs and one is due.
    bool StartAutomaticCheck(std::int64_t now);
    // WM_UPDATE_CHECK_DONE of the automatic check, at the frame.
    void OnAutomaticCheckDone(int status, std::int64_t now);
    // Command 502. `ask` answers the question of the new version (true: update).
    void RunManualCheck(std::int64_t now, const std::function<bool(const std::string&)>& ask);
    // The notice was clicked, or the user said yes: the download and hand-off window. Its result.
    int StartPatchDownload(std::int64_t now);
    // The updater's report, to the patch window while it runs.
    void OnUpdaterNotify(WPARAM code);
    // Stops the worker (bounded) before the frame goes.
    void Stop();

    CUpdateChecker* Worker() const { return m_worker.get(); }
    CTipPopupWnd* Notice() const { return m_notice.get(); }
    std::int64_t LastCheck() const;

  private:
    bool PauseThumbnails();
    void ResumeThumbnails(bool paused);
    void SetLastCheck(std::int64_t value);
    void ShowNotice(const UpdateCheckResult& result);
    void RemoveNotice();
    void Tell(const char* text, UINT icon);

    CWnd& m_frame;
    UpdateSettings m_settings;
    std::unique_ptr<CUpdateChecker> m_worker;
    std::unique_ptr<CTipPopupWnd> m_notice;
    CPatchWnd* m_patch = nullptr;  // while it runs
};
