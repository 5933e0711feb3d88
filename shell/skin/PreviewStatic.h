// A static control showing one picture fitted into its area (or the picture a loader makes of a file), with a
// soft shadow in its margin.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "media/image/ImgBlock.h"
#include "platform/ui/AfxControls.h"

// Makes the preview picture of a file at most width x height; null when it cannot.
using PreviewLoader =
    std::function<std::unique_ptr<CImgBlock>(const char* path, int width, int height, int flags)>;

class CPreviewStatic : public CStatic {
  public:
    // The loader makes the previews of the files SetText shows (null: a control shown only pictures).
    explicit CPreviewStatic(PreviewLoader loader);

    // Shows the picture (null: none, the file path stays), taking it over. A YUV picture becomes a 24-bit
    // copy; one larger than the inner area is shrunk to fit it once, here. Painted at once.
    void SetImage(std::unique_ptr<CImgBlock> image);
    // The same with a picture that stays its caller's (copied when it must be converted or shrunk).
    void SetImage(CImgBlock* borrowed);
    // Drops the picture and shows the file's preview through the loader (null: no file).
    void SetText(LPCSTR path);

    CImgBlock* Picture() const { return m_picture; }
    const std::string& Path() const { return m_path; }

    BOOL m_paintOnColourMessage = TRUE;
    COLORREF m_bkColour;
    int m_margin = 2;

  protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH CtlColor(CDC* dc, UINT type);
    DECLARE_MESSAGE_MAP()

    void Paint(HDC dc);
    void PaintNow();
    SIZE InnerSize() const;
    // Takes a picture that is owned (when `owned` is set) or borrowed.
    void Take(CImgBlock* picture, std::unique_ptr<CImgBlock> owned);

    const PreviewLoader m_loader;
    CImgBlock* m_picture = nullptr;
    std::unique_ptr<CImgBlock> m_owned;
    std::string m_path;
};
