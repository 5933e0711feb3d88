// The simplest pane of the single-media browser, used while the frame makes no edit or play pane: the
// medium's picture (for a video, what the library keeps of it) fitted into the pane and centred on the
// browser's background colour.
#pragma once

#include <memory>

#include "browse/MediaPane.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Afx.h"

class MediaDb;

class CPicturePane : public CWnd, public ISingleMediaPane {
  public:
    CPicturePane(MediaDb& library, const MediaObjectMaker& mediaObjects)
        : m_library(library), m_mediaObjects(mediaObjects) {}
    ~CPicturePane() override;

    BOOL Create(CWnd* parent, const RECT& rect);
    CWnd* Window() override { return this; }
    // Decodes the medium's file fitted into the pane; 0 when it has no path or cannot be decoded.
    BOOL OpenMedia(std::int64_t mediaId, int scene) override;
    const CImgBlock* Picture() const { return m_picture.get(); }

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    MediaDb& m_library;
    const MediaObjectMaker m_mediaObjects;
    std::unique_ptr<CImgBlock> m_picture;
};
