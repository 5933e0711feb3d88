// The edit document's queue: coalescing of bursts, folding of finished adjustments, the crossed colour
// slider codes, Apply and Cancel by tool, and a change of photo while a filter runs.
#include <gtest/gtest.h>

#include "import/tests/edit_doc_test_util.h"

using namespace edittest;

namespace {

// Rebuilds what the decode override returns, from the document's current size and seed. It matches
// the loaded image only while those fields are unchanged since the decode.
std::unique_ptr<CImgBlock> Original(const TestEditDoc& doc) {
    return Gradient(doc.pictureWidth, doc.pictureHeight, doc.pictureSeed);
}

}  // namespace

// All eleven operations are queued before Start, so the worker finds the whole burst waiting and
// the number of runs does not depend on timing.
TEST(EditDocQueueThreads, BurstOfOneCodeRunsOnlyTheNewestThenTheNextCodeBuildsOnIt) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    for (int i = 1; i <= 10; ++i)
        doc.AddOperation(Brightness(i * 0.5));
    // Another code ends the burst. The brightness before it still has to run, since the flatten
    // takes its result as source.
    doc.AddOperation(Flatten(60));
    ASSERT_EQ(doc.Start(), 1);
    doc.WaitIdle();

    const auto runs = doc.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].code, kEditOpBrightness);
    // Brightness fills the whole curve array with one level, so the first entry stands for the
    // rest: 10 * 0.5 = 5.0.
    EXPECT_DOUBLE_EQ(std::get<EditCurves>(runs[0].params).brightness[0], 5.0);  // the tenth
    EXPECT_EQ(runs[1].code, kEditOpFlatten);
    EXPECT_EQ(doc.LastOperationCode(), kEditOpFlatten);

    // The brightness result was folded into the working image before the flatten ran on it.
    auto brightened = Expected(Brightness(5.0), Original(doc).get());
    EXPECT_TRUE(SamePixels(doc.Working(), brightened.get()));
    auto flattened = Expected(Flatten(60), brightened.get());
    EXPECT_TRUE(SamePixels(doc.Result(), flattened.get()));
    // Nothing is committed before Apply.
    EXPECT_TRUE(SamePixels(doc.Committed(), Original(doc).get()));
}

// Only neighbours with the same code are merged: the two brightness operations are kept apart by
// the flatten, so all three run. Afterwards the working image holds the first two steps and the
// result holds the third, because an adjustment is folded in only when one of another code
// follows.
TEST(EditDocQueueThreads, AlternatingCodesRunEachAndFoldTheOneBefore) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    doc.AddOperation(Brightness(3));
    doc.AddOperation(Flatten(40));
    doc.AddOperation(Brightness(-2));
    ASSERT_EQ(doc.Start(), 1);
    doc.WaitIdle();

    const auto runs = doc.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].code, kEditOpBrightness);
    EXPECT_EQ(runs[1].code, kEditOpFlatten);
    EXPECT_EQ(runs[2].code, kEditOpBrightness);
    auto first = Expected(Brightness(3), Original(doc).get());
    auto second = Expected(Flatten(40), first.get());
    auto third = Expected(Brightness(-2), second.get());
    EXPECT_TRUE(SamePixels(doc.Working(), second.get()));
    EXPECT_TRUE(SamePixels(doc.Result(), third.get()));
}

// The upper colour slider (labelled saturation) sends 64 and runs the intensity filter; the middle one
// (labelled intensity) sends 128 and runs the saturation filter.
TEST(EditDocQueueThreads, ColourSliderCodesAreCrossed) {
    struct Case {
        int code;
        int (*filter)(CImgBlock*, CImgBlock*, int, const CancelFlag*);
    };
    // Each row pairs a slider code with the filter that must run for it, called here directly to
    // compute the expected picture.
    const Case cases[] = {{kEditOpUpperColorSlider, AdjustColorIntensity},
                          {kEditOpMiddleColorSlider, AdjustColorSaturation}};
    EXPECT_EQ(kEditOpUpperColorSlider, 64);
    EXPECT_EQ(kEditOpMiddleColorSlider, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestEditDoc doc;
        CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
        doc.SetMedia(&photo, kMediaTypeJpeg);
        // Level puts 85 in the first of the three levels and 50 in the others, so the match below
        // also shows that the first level is the one used.
        doc.AddOperation(Level(c.code, 85));
        ASSERT_EQ(doc.Start(), 1);
        doc.WaitIdle();
        auto source = Original(doc);
        CDIB expected(32, source->width, source->height, false);
        ASSERT_EQ(c.filter(&expected, source.get(), 85, nullptr), 1);
        EXPECT_TRUE(SamePixels(doc.Result(), &expected));
        // The two filters really differ at this level, so a swap would show.
        CDIB other(32, source->width, source->height, false);
        auto otherFilter = c.filter == AdjustColorIntensity ? AdjustColorSaturation : AdjustColorIntensity;
        ASSERT_EQ(otherFilter(&other, source.get(), 85, nullptr), 1);
        EXPECT_FALSE(SamePixels(doc.Result(), &other));
    }
}

TEST(EditDocQueueThreads, ColourBalanceUsesAllThreeLevels) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    // Three different levels, so that a level dropped or passed in the wrong place changes the
    // arguments of the filter.
    const EditOperation balance{kEditOpColorBalance, EditLevels{{70, 40, 55}}};
    doc.AddOperation(balance);
    ASSERT_EQ(doc.Start(), 1);
    doc.WaitIdle();
    auto source = Original(doc);
    CDIB expected(32, source->width, source->height, false);
    ASSERT_EQ(AdjustColorBalance(&expected, source.get(), 70, 40, 55, nullptr), 1);
    EXPECT_TRUE(SamePixels(doc.Result(), &expected));
}

TEST(EditDocQueueThreads, CommitMakesTheResultWorkingAndCommitted) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    doc.AddOperation(Brightness(4));
    ASSERT_EQ(doc.Start(), 1);
    // No WaitIdle comes before this call, so Commit itself has to let the queued brightness finish
    // before it takes the result.
    doc.Commit(101);
    auto brightened = Expected(Brightness(4), Original(doc).get());
    EXPECT_EQ(doc.Result(), nullptr);
    EXPECT_TRUE(SamePixels(doc.Working(), brightened.get()));
    EXPECT_TRUE(SamePixels(doc.Committed(), brightened.get()));
    // Cancel now returns to the applied state, not to the file.
    doc.AddOperation(Flatten(80));
    doc.WaitIdle();
    // Drops the flatten result. The working image then equals the brightened picture, which Commit
    // had made the committed state.
    doc.Revert(101);
    EXPECT_EQ(doc.Result(), nullptr);
    EXPECT_TRUE(SamePixels(doc.Working(), brightened.get()));
}

// The brightness was folded into the working image before the colour filter ran, and the failing
// filter leaves no result to discard. Cancel must not take the missing result as a reason to go
// back to the committed copy, which would lose the brightness.
TEST(EditDocQueueThreads, CancelAfterAFailedFilterKeepsTheFoldedWorkingImage) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    doc.AddOperation(Brightness(4));
    // A colour operation whose parameters are not levels: its filter fails and leaves no result.
    doc.AddOperation({kEditOpUpperColorSlider, EditStrength{50}});
    ASSERT_EQ(doc.Start(), 1);
    doc.WaitIdle();
    ASSERT_EQ(doc.Runs().size(), 2u);
    EXPECT_EQ(doc.Runs()[1].outcome, 0);
    EXPECT_EQ(doc.Result(), nullptr);
    doc.Revert(103 /* colour tool */);
    auto brightened = Expected(Brightness(4), Original(doc).get());
    EXPECT_TRUE(SamePixels(doc.Working(), brightened.get()));
}

// With this tool no result block exists: the test flips a byte in the working image itself, and
// Commit and Revert have to work from that. Cancel therefore needs the separate committed copy to
// restore from.
TEST(EditDocQueueThreads, RedEyeChangesTheWorkingImageInPlace) {
    struct Case {
        const char* name;
        bool commit;
        bool workingKeepsTheChange;
        bool committedHasTheChange;
    };
    const Case cases[] = {{"cancel restores the committed copy", false, false, false},
                          {"apply commits the change without a result", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEditDoc doc;
        CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
        doc.SetMedia(&photo, kMediaTypeJpeg);
        // Starts with an empty queue; the image is loaded by the GetImage call that follows.
        ASSERT_EQ(doc.Start(), 1);
        CImgBlock* working = doc.GetImage(-1, -1);
        ASSERT_NE(working, nullptr);
        {
            // The inner block releases the lock before the image is cloned and handed to Commit or
            // Revert.
            BlockLock lock(working);
            // Flipping all bits changes the byte whatever it holds; here the first byte goes from
            // 0 to 255.
            lock.pixels()[0] ^= 0xFF;
        }
        // Taken before Commit or Revert, which may change or replace the working image that the
        // pointer refers to.
        auto changed = CloneBlock(working);
        if (c.commit) {
            doc.Commit(kEditToolRedEye);
        } else {
            doc.Revert(kEditToolRedEye);
        }
        EXPECT_EQ(SamePixels(doc.Working(), changed.get()), c.workingKeepsTheChange);
        EXPECT_EQ(SamePixels(doc.Committed(), changed.get()), c.committedHasTheChange);
    }
}

// For these two tools Cancel drops the result only. The brightness folded in earlier is not
// committed, yet it stays in the working image.
TEST(EditDocQueueThreads, CancelKeepsTheWorkingImageForCropAndResize) {
    for (int tool : {kEditToolCrop, kEditToolResize}) {
        SCOPED_TRACE(tool);
        TestEditDoc doc;
        CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
        doc.SetMedia(&photo, kMediaTypeJpeg);
        doc.AddOperation(Brightness(4));
        doc.AddOperation(Flatten(30));  // folds the brightness into the working image
        ASSERT_EQ(doc.Start(), 1);
        doc.WaitIdle();
        // Stands in for the tool's output and takes the place of the flatten result. At 10 x 10 it
        // also differs in size from the 40 x 30 working image.
        doc.SetResult(Gradient(10, 10));
        doc.Revert(tool);
        EXPECT_EQ(doc.Result(), nullptr);
        auto brightened = Expected(Brightness(4), Original(doc).get());
        EXPECT_TRUE(SamePixels(doc.Working(), brightened.get()));
    }
}

TEST(EditDocQueueThreads, CommitOfAResultOfAnotherSizeReplacesTheImages) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(40, 30, kMediaTypeJpeg);
    doc.SetMedia(&photo, kMediaTypeJpeg);
    ASSERT_EQ(doc.Start(), 1);
    ASSERT_NE(doc.GetImage(-1, -1), nullptr);
    auto crop = Gradient(12, 9, 5);
    // The document gets a clone, so the test keeps its own block to compare with after Commit.
    doc.SetResult(CloneBlock(crop.get()));
    // While a result exists, GetImage returns that block itself rather than the working image.
    EXPECT_EQ(doc.GetImage(-1, -1), doc.Result());
    doc.Commit(kEditToolCrop);
    EXPECT_TRUE(SamePixels(doc.Working(), crop.get()));
    EXPECT_TRUE(SamePixels(doc.Committed(), crop.get()));
}

TEST(EditDocQueueThreads, SwitchingPhotosAbortsTheRunningFilterAndDropsTheOldImages) {
    TestEditDoc doc;
    CMediaRecord first = Photo(40, 30, kMediaTypeJpeg, 1);
    doc.SetMedia(&first, kMediaTypeJpeg);
    // Set before the operation is queued, so the first filter run is certain to see it.
    doc.holdFirstFilterUntilCancel = true;
    doc.AddOperation(Brightness(6));
    doc.AddOperation(Flatten(50));  // queued behind: must not run on the new photo
    ASSERT_EQ(doc.Start(), 1);
    // Without this wait the photo could change before the brightness had begun, and there would be
    // no running filter to abort.
    while (!doc.filterStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    // A new seed makes the second photo's picture differ from the first, so leftovers of the old
    // image would show in the last check. The first decode is over by now, since its filter has
    // started.
    doc.pictureSeed = 33;
    // The type is passed as -1 and the path names no file, so the PNG type expected below has to
    // come from the extension.
    CMediaRecord second = Photo(40, 30, -1, 2);
    second.path = "/nonexistent/second.png";
    doc.SetMedia(&second, -1);
    EXPECT_EQ(second.fileType, kMediaTypePng);
    EXPECT_EQ(doc.Media().mediaId, 2);

    doc.WaitIdle();
    const auto runs = doc.Runs();
    // Only the held brightness was recorded; the flatten queued behind it was dropped with the old
    // photo.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, 0);  // aborted
    EXPECT_EQ(doc.Result(), nullptr);
    EXPECT_EQ(doc.Working(), nullptr);
    EXPECT_EQ(doc.Committed(), nullptr);
    // The images stay null after the switch until this call decodes the new photo.
    CImgBlock* image = doc.GetImage(-1, -1);
    EXPECT_TRUE(SamePixels(image, Original(doc).get()));
}
