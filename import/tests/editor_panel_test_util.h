// The editor's tool panels over a recording view and edit pane: every call the panels and the title pane
// make is logged as a short line, so a test reads what a gesture asked of the view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/editor/ToolPanelHost.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace paneltest {

namespace headless = platform::ui::headless;

class RecordingView : public IEditToolView {
  public:
    EditAdjustments values;
    int width = 3000;
    int height = 2000;
    int64_t mediaId = 7;
    bool resizeFails = false;  // ApplyCropOrResize answers 0 and leaves the image as it was
    std::vector<std::string> calls;

    EditAdjustments& Adjustments() override { return values; }
    void PreviewOperation(int code) override { Log("preview " + std::to_string(code)); }
    void QueueOperation() override { Log("queue"); }
    void ApplyEdits() override { Log("apply-edits"); }
    void CancelEdits() override { Log("cancel-edits"); }
    void ReloadFromFile() override { Log("reload"); }
    void SetFitToWindow(bool on) override { Log(on ? "fit on" : "fit off"); }
    void BeginSelection(int mode, int ratioWidth, int ratioHeight, bool redEye) override {
        Log("select " + std::to_string(mode) + " " + std::to_string(ratioWidth) + ":" +
            std::to_string(ratioHeight) + (redEye ? " red-eye" : ""));
    }
    void RemoveSelection() override { Log("remove-selection"); }
    int ApplyCropOrResize(int w, int h, bool crop) override {
        Log(crop ? "crop" : "resize " + std::to_string(w) + "x" + std::to_string(h));
        if (resizeFails) return 0;
        if (!crop) {
            width = w;
            height = h;
        }
        return 1;
    }
    int ImageWidth() const override { return width; }
    int ImageHeight() const override { return height; }
    int64_t MediaId() const override { return mediaId; }

    // The calls since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

  private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
};

class RecordingPane : public IEditToolPane {
  public:
    explicit RecordingPane(RecordingView& view) : m_view(view) {
        m_window.CreateEx(0, AfxRegisterWndClass(0), "edit pane", WS_POPUP | WS_VISIBLE,
                          CRect(0, 0, 1200, 900), nullptr, 0);
    }
    ~RecordingPane() override { m_window.DestroyWindow(); }

    std::vector<bool> zoomStates;
    int closes = 0;
    int saves = 0;
    bool saveAnswer = false;

    IEditToolView* ToolView() override { return &m_view; }
    CWnd* PaneWindow() override { return &m_window; }
    void EnableZoomControls(bool on) override { zoomStates.push_back(on); }
    void CloseTitlePane() override { ++closes; }
    bool SaveEditedPhoto() override {
        ++saves;
        return saveAnswer;
    }

  private:
    RecordingView& m_view;
    CWnd m_window;
};

inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    headless::PaintPending();
}

// The English skin and a fixed-pitch screen for the life of a test.
class EditorPanelTest : public ::testing::Test {
  protected:
    EditorPanelTest() { SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/"); }
    ~EditorPanelTest() override {
        headless::MoveMouse(-100, -100);
        Pump();
        SetSkinFolder("");
    }

    test_support::ScopedFixedPitchScreen m_screen{1600, 1200};
    RecordingView m_view;
    RecordingPane m_pane{m_view};
};

// A slider dragged with the mouse from its thumb's centre by (dx, dy), in steps, and released.
template <typename Slider>
void DragThumb(Slider& slider, int dx, int dy) {
    RECT thumb = slider.ThumbRect();
    POINT start{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ::ClientToScreen(slider.m_hWnd, &start);
    headless::MoveMouse(start.x, start.y);
    Pump();
    headless::PressButton(WM_LBUTTONDOWN, start.x, start.y);
    Pump();
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        headless::MoveMouse(start.x + dx * i / kSteps, start.y + dy * i / kSteps);
        Pump();
    }
    headless::ReleaseButton(WM_LBUTTONUP, start.x + dx, start.y + dy);
    Pump();
}

}  // namespace paneltest
