// A test edit document: decodes come from generated pictures instead of files, every filter run and decode
// is recorded with its thread, and the Refining strip is a plain wait.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "import/editor/EditDoc.h"
#include "import/editor/RefineWorker.h"
#include "media/image/ImgBlock.h"
#include "media/items/MediaObjectMaker.h"

namespace edittest {

// A 32-bit picture whose every pixel differs from its neighbours, so filters change it visibly.
inline std::unique_ptr<CImgBlock> Gradient(int width, int height, int seed = 0) {
    auto block = std::make_unique<CDIB>(32, width, height, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = block->pixels + ptrdiff_t(y) * block->stride;
        for (int x = 0; x < width; ++x) {
            // One step right adds 7 to this byte and one step down adds 5 to the next, so
            // neighbours differ. The casts wrap at 256: at x = 39 with seed 0, 273 becomes 17.
            row[x * 4] = uint8_t(x * 7 + seed);
            row[x * 4 + 1] = uint8_t(y * 5 + 40 + seed);
            row[x * 4 + 2] = uint8_t((x + y) * 3 + 90 + seed);
            row[x * 4 + 3] = 255;
        }
    }
    return block;
}

// A null block, a failed lock or a different size or depth counts as different, so two nulls are
// not the same either. Rows are compared only over width times bytes per pixel; padding is ignored
// and the strides may differ.
inline bool SamePixels(CImgBlock* a, CImgBlock* b) {
    if (!a || !b || a->width != b->width || a->height != b->height || a->bitsPerPixel != b->bitsPerPixel)
        return false;
    BlockLock la(a), lb(b);
    if (!la || !lb) return false;
    for (int y = 0; y < a->height; ++y) {
        if (std::memcmp(la.pixels() + ptrdiff_t(y) * a->stride, lb.pixels() + ptrdiff_t(y) * b->stride,
                        size_t(a->width) * a->BytesPerPixel()) != 0)
            return false;
    }
    return true;
}

// One finished filter run; outcome is the filter's return value, with 1 for success and 0 for a
// failed or aborted run.
struct FilterRun {
    int code;
    EditParams params;
    int outcome;
};

// The queue, the threads and the image states are those of CEditWorker; only the image sources,
// the recording and the wait are replaced. The picture fields are read without a lock, so set them
// while no decode can be running.
class TestEditDoc : public CEditWorker {
  public:
    TestEditDoc() : CEditWorker(nullptr, MediaObjectMaker::WithoutVideo()) {}
    // The worker must stop here and not in the base destructor: by then the overrides and the
    // record vectors it uses would already be gone.
    ~TestEditDoc() override { Stop(); }

    int pictureWidth = 40;
    int pictureHeight = 30;
    int pictureSeed = 0;
    int previewWidth = 0;  // 0: no preview
    int previewHeight = 0;
    // When set, the first filter run waits until its cancel flag is set before filtering.
    std::atomic<bool> holdFirstFilterUntilCancel{false};
    std::atomic<bool> filterStarted{false};

    // Returns a copy made under the lock, because the worker may still be adding entries.
    std::vector<std::thread::id> DecodeThreads() {
        std::lock_guard lock(m_recordLock);
        return m_decodeThreads;
    }
    std::vector<FilterRun> Runs() {
        std::lock_guard lock(m_recordLock);
        return m_runs;
    }

  protected:
    std::unique_ptr<CImgBlock> DecodeFullImage(const CMediaRecord&, const CancelFlag*) override {
        {
            std::lock_guard lock(m_recordLock);
            m_decodeThreads.push_back(std::this_thread::get_id());
        }
        return Gradient(pictureWidth, pictureHeight, pictureSeed);
    }
    std::unique_ptr<CImgBlock> LoadPreviewImage(const CMediaRecord&) override {
        if (previewWidth <= 0) return nullptr;
        // The fixed seed 99 gives the preview other pixels than the full picture with its default
        // seed 0.
        return Gradient(previewWidth, previewHeight, 99);
    }
    int RunFilter(const EditOperation& operation, CImgBlock* result, CImgBlock* working,
                  const CancelFlag* cancel) override {
        filterStarted = true;
        // The exchange clears the flag, so only one run waits. The wait ends after 500 * 10 ms,
        // about five seconds, so a cancel that never comes cannot hang the test.
        if (holdFirstFilterUntilCancel.exchange(false)) {
            for (int i = 0; i < 500 && !IsCancelled(cancel); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const int outcome = CEditWorker::RunFilter(operation, result, working, cancel);
        // Locked only after the filter returns, so Runs can be read during a long filter and lists
        // finished runs only.
        std::lock_guard lock(m_recordLock);
        m_runs.push_back({operation.code, operation.params, outcome});
        return outcome;
    }
    void WaitForRefineOnScreen(const CRefineWorker& refine) override {
        while (!refine.IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

  private:
    std::mutex m_recordLock;
    std::vector<std::thread::id> m_decodeThreads;
    std::vector<FilterRun> m_runs;
};

// The width and height here steer the choice of decode thread; the decoded picture takes its size
// from the document's picture fields instead. The path is never opened by the test decode.
inline CMediaRecord Photo(int width, int height, MediaFileType type, std::int64_t id = 7) {
    CMediaRecord record("/nonexistent/photo.jpg");
    record.mediaId = id;
    record.width = WORD(width);
    record.height = WORD(height);
    record.fileType = type;
    return record;
}

inline EditOperation Brightness(double level) {
    EditCurves curves;
    curves.brightness.fill(level);
    return {kEditOpBrightness, curves};
}
inline EditOperation Flatten(double strength) {
    return {kEditOpFlatten, EditStrength{strength}};
}
inline EditOperation Level(int code, int level) {
    return {code, EditLevels{{level, 50, 50}}};
}

// The filter of an operation applied to a copy of `source`, as the document should have computed it.
inline std::unique_ptr<CImgBlock> Expected(const EditOperation& operation, CImgBlock* source) {
    // A new block keeps the source untouched, so results can be chained as the source of the next
    // step. A failed filter gives null, which SamePixels never accepts.
    auto out = std::make_unique<CDIB>(source->bitsPerPixel, source->width, source->height, false);
    if (!RunEditFilter(operation.code, operation.params, out.get(), source, nullptr)) return nullptr;
    return out;
}

}  // namespace edittest
