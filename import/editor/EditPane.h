// The edit pane (skin container "imgedit"): the bar of tool, zoom and rotate buttons over the image edit
// view. The single-media browser opens every photo in it. A tool button opens the tool (the title pane with
// its panel), the zoom buttons fit the photo or show it at 100 %, and the rotate buttons turn the file.
#pragma once

#include <cstdint>
#include <memory>

#include "browse/MediaPane.h"
#include "import/editor/EditPaneHost.h"
#include "import/editor/ImageEditView.h"
#include "shell/skin/SkinWnd.h"

class CEditPaneToolBridge;
class CEditTitlePane;
class CGraphButton;

class CEditPane : public CSkinWnd, public ISingleMediaPane {
  public:
    // Commands of the skin's buttons.
    static constexpr UINT kToolFirst = 101;  // brightness, colour, blur/sharpen, red eye, crop, resize
    static constexpr UINT kToolLast = 106;
    static constexpr UINT kFitToWindow = 201;
    static constexpr UINT kActualSize = 202;
    static constexpr UINT kRotateLeft = 301;
    static constexpr UINT kRotateRight = 302;

    // The host is the frame's side of the pane and its view; it outlives the pane.
    explicit CEditPane(IEditPaneHost& host);
    ~CEditPane() override;
    CEditPane(const CEditPane&) = delete;
    CEditPane& operator=(const CEditPane&) = delete;

    // A visible child of the viewer at the rectangle.
    BOOL Create(CWnd* parent, const RECT& rect);

    // Opens the photo; the rotate buttons follow its file type and an open tool closes. 0 when it cannot be
    // shown.
    BOOL OpenMedia(std::int64_t mediaId);

    // ---- ISingleMediaPane ----
    CWnd* Window() override { return this; }
    BOOL OpenMedia(std::int64_t mediaId, int scene) override { return scene == 0 && OpenMedia(mediaId); }
    // The grid's rotate commands: the pane turns the file of the local library with its own steps (the
    // cloud library's rotation is the grid's).
    bool RotateShownImage(bool counterClockwise) override;

    // Enables or disables the two zoom buttons and the main frame's size slider.
    void EnableZoomControls(bool enable);
    // The open tool closes: its edits are applied and its selection removed.
    void CloseTool();
    int CurrentTool() const { return m_tool; }
    // The title pane of the open tool, or null.
    CEditTitlePane* TitlePane() const { return m_titlePane.get(); }
    // Destroys the title pane (its object goes once its message handling has returned).
    void CloseTitlePane();
    // The title pane's save command: the save dialog (in the local library it saves; in the cloud library
    // the view saves and uploads after it); true when it ended with OK.
    virtual bool SaveEditedPhoto();

    CImageEditView& View() { return *m_view; }
    CGraphButton* Button(UINT id) const;

  protected:
    // Shows a failure to the user (the system message box).
    virtual void ShowMessage(const char* text);
    // The view of the pane (with the pane's host); tests give one over their own library.
    virtual std::unique_ptr<CImageEditView> MakeView();
    IEditPaneHost& Host() const { return m_host; }
    // Runs the save dialog modally; its result (IDOK when it saved or recorded the choice).
    virtual INT_PTR RunSaveDialog(CSaveEditedDlg& dialog) { return dialog.DoModal(); }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnToolCommand(UINT id);
    afx_msg void OnZoomCommand(UINT id);
    afx_msg void OnRotateCommand(UINT id);
    DECLARE_MESSAGE_MAP()

    // The cloud photo turned under the rotate window; true when it was turned and uploaded.
    virtual bool RotateCloudMedia(bool counterClockwise);

  private:
    BOOL RotateImage(bool counterClockwise);

    IEditPaneHost& m_host;
    std::unique_ptr<CImageEditView> m_view;
    std::unique_ptr<CEditPaneToolBridge> m_toolBridge;
    std::unique_ptr<CEditTitlePane> m_titlePane;
    std::unique_ptr<CEditTitlePane> m_closedTitlePane;
    int m_tool = 0;
    int m_viewTop = 0;
};

// Whether the editor can rotate files of the type (BMP, JPEG, PNG, GIF, TIFF).
bool IsRotatableFileType(int fileType);
