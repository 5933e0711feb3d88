// What the editor's title pane and its tool panels use of the image edit view and of the edit pane: the
// adjustment values the panels set, the operations they ask for, and the messages the title pane sends to
// the open panel.
#pragma once

#include <array>
#include <cstdint>

#include "import/editor/EditOperation.h"
#include "platform/ui/Afx.h"

// Title pane to the open tool panel. WM_USER + 1700 is also WM_SKIN_NOTIFY; the two never reach one window.
inline constexpr UINT WM_EDITPANEL_RESET = WM_USER + 1700;  // controls back to their starting values
inline constexpr UINT WM_EDITPANEL_APPLY = WM_USER + 1701;  // resize panel only: apply the entered size

// The edit pane's tool buttons; each opens one tool in the title pane (red eye, crop and resize are the
// edit document's kEditToolRedEye, kEditToolCrop and kEditToolResize).
inline constexpr int kEditToolNone = 0;
inline constexpr int kEditToolBrightness = 101;
inline constexpr int kEditToolColor = 102;
inline constexpr int kEditToolBlurSharp = 103;

// The adjustment values the view keeps and the panels set.
struct EditAdjustments {
    std::array<double, kCurvePoints> brightness{};  // each -10..10; column 0 the darkest tones
    std::array<double, kCurvePoints> whiteness{};
    double flattenStrength = 0;    // 0..100
    int levelA = 0;                // colour level of code 64, or blur (< 0) / sharpen (> 0) level
    int levelB = 0;                // colour level of code 128
    std::array<int, 3> balance{};  // red, green, blue 0..100
};

// What the panels and the title pane use of the image edit view.
class IEditToolView {
  public:
    virtual ~IEditToolView() = default;

    virtual EditAdjustments& Adjustments() = 0;
    // Shows the operation at once on the screen copy (blur/sharpen on the full image).
    virtual void PreviewOperation(int code) = 0;
    // Hands the current values of the previewed operation to the edit document's queue.
    virtual void QueueOperation() = 0;
    virtual void ApplyEdits() = 0;
    virtual void CancelEdits() = 0;
    virtual void ReloadFromFile() = 0;
    virtual void SetFitToWindow(bool on) = 0;
    // Ratio mode 0 free, 1 held to ratioWidth : ratioHeight.
    virtual void BeginSelection(int ratioMode, int ratioWidth, int ratioHeight, bool redEye) = 0;
    virtual void RemoveSelection() = 0;
    // Crop to the selection (crop true) or resize to width x height; 1 on success.
    virtual int ApplyCropOrResize(int width, int height, bool crop) = 0;
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
    // -1 when no photo is open.
    virtual int64_t MediaId() const = 0;
};

// What the title pane and the panels use of the edit pane.
class IEditToolPane {
  public:
    virtual ~IEditToolPane() = default;

    virtual IEditToolView* ToolView() = 0;
    // The pane's window: owner of the title pane, brought to the top when the program is activated.
    virtual CWnd* PaneWindow() = 0;
    virtual void EnableZoomControls(bool on) = 0;
    // Destroys the title pane. It may do so at once: the title pane touches nothing of itself afterwards.
    virtual void CloseTitlePane() = 0;
    // The save dialog (and in the cloud library the re-upload); true when the dialog ended with OK.
    virtual bool SaveEditedPhoto() = 0;
};
