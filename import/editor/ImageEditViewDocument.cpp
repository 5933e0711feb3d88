/*
 * Holds up to three copies of a photo: the working image that filters read, the result they write,
 * and the committed image that Cancel returns to. The working image is decoded on first need and
 * cloned as the committed one. Commit carries a result down into both, while Revert drops it and,
 * depending on the tool, restores the working image.
 */
#include "import/editor/ImageEditViewDocument.h"

#include "core/db/MediaRecord.h"
#include "shell/app/MediaImages.h"

void CopyOrCloneInto(CImgBlock* source, std::unique_ptr<CImgBlock>& destination) {
    if (!source) return;
    // A failed pixel copy also falls through to the clone.
    if (destination && destination->width == source->width && destination->height == source->height &&
        CopyBlockPixels(destination.get(), source))
        return;
    destination = CloneBlock(source);
}

void CDirectEditDocument::SetMedia(const CMediaRecord* media) {
    m_media = media;
    m_working.reset();
    m_result.reset();
    m_committed.reset();
}

void CDirectEditDocument::EnsureWorkingImage() {
    if (m_working || !m_media) return;
    m_working = LoadMediaImage(nullptr, m_media->path.c_str(), m_media->mediaId, -1, -1, m_media->fileType);
    if (m_working) m_committed = CloneBlock(m_working.get());
}

CImgBlock* CDirectEditDocument::GetImage(int, int) {
    if (m_result) return m_result.get();
    EnsureWorkingImage();
    return m_working.get();
}

void CDirectEditDocument::Queue(const EditAdjustment& adjustment) {
    EnsureWorkingImage();
    // The committed image is not touched here, so it still predates every kind queued since the
    // last Commit.
    if (!m_working || adjustment.code == 0) return;
    // Another kind of adjustment builds on the finished one.
    if (adjustment.code != m_lastCode && m_result) CopyBlockPixels(m_working.get(), m_result.get());
    m_lastCode = adjustment.code;
    if (!m_result)
        m_result =
            std::make_unique<CDIB>(m_working->bitsPerPixel, m_working->width, m_working->height, false);
    // After a failed filter GetImage falls back to the working image.
    if (!RunAdjustment(adjustment, m_result.get(), m_working.get())) m_result.reset();
}

void CDirectEditDocument::Commit(int tool) {
    const bool hadResult = m_result != nullptr;
    if (m_result) CopyOrCloneInto(m_result.get(), m_working);
    // Red eye commits the working image even when there is no result.
    if (tool == kToolRedEye || hadResult) CopyOrCloneInto(m_working.get(), m_committed);
    m_result.reset();
}

void CDirectEditDocument::Revert(int tool) {
    if (tool == kToolRedEye || (tool != kToolCrop && tool != kToolResize && m_result))
        CopyOrCloneInto(m_committed.get(), m_working);
    m_result.reset();
}
