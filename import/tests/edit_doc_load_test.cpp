// When the edit document decodes on the refine worker, and when a small request is served by the preview.
#include <gtest/gtest.h>

#include "import/tests/edit_doc_test_util.h"

using namespace edittest;

// Every case runs through both GetImage and EnsureWorkingImage, so the two entry points must
// choose the same thread. The check compares the recorded decode thread with the test's own
// thread: a different id means the decode was handed over.
TEST(EditDocLoadThreads, SlowDecodesGoToTheRefineWorker) {
    struct Case {
        int width;
        int height;
        MediaFileType type;
        bool refine;
    };
    // The first three rows probe the size limit: 2000 x 1000 = 2,000,000 pixels stays with the
    // caller, 2001 x 1000 = 2,001,000 does not. The 640 x 480 rows hold only 307,200 pixels, so
    // there the type code alone decides: 48 and 95 go to the worker, while their neighbours 47 and
    // 96 do not.
    const Case cases[] = {
        {2000, 1000, kMediaTypeJpeg, false},  // exactly 2,000,000 pixels
        {2001, 1000, kMediaTypeJpeg, true},
        {1000, 2001, kMediaTypeTif, true},
        {640, 480, 47, false},
        {640, 480, 48, true},
        {640, 480, 95, true},
        {640, 480, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << c.type);
        EXPECT_EQ(CEditWorker::NeedsRefineWorker(c.type, c.width, c.height), c.refine);
        for (bool throughGetImage : {false, true}) {
            TestEditDoc doc;
            CMediaRecord photo = Photo(c.width, c.height, c.type);
            doc.SetMedia(&photo, c.type);
            if (throughGetImage) {
                EXPECT_NE(doc.GetImage(-1, -1), nullptr);
            } else {
                doc.EnsureWorkingImage();
            }
            const auto threads = doc.DecodeThreads();
            ASSERT_EQ(threads.size(), 1u);
            EXPECT_EQ(threads[0] != std::this_thread::get_id(), c.refine);
            // Either way the document ends with the working image and its committed copy.
            EXPECT_TRUE(SamePixels(doc.Working(), Gradient(doc.pictureWidth, doc.pictureHeight).get()));
            EXPECT_TRUE(SamePixels(doc.Committed(), doc.Working()));
            // Equal pixels in two separate blocks: if both were one block, an edit made in place
            // would change the committed state too.
            EXPECT_NE(doc.Committed(), doc.Working());
        }
    }
}

TEST(EditDocLoadThreads, APreviewServesOnlyWhenStrictlyLarger) {
    struct Case {
        int previewWidth;
        int previewHeight;
        bool servedByPreview;
    };
    // Both sides must exceed the 400 x 300 request, so 401 x 300 is still refused. The 0 x 0 row
    // makes the test document return no preview at all.
    const Case cases[] = {
        {400, 300, false}, {401, 300, false}, {400, 301, false}, {401, 301, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previewWidth << "x" << c.previewHeight);
        TestEditDoc doc;
        doc.previewWidth = c.previewWidth;
        doc.previewHeight = c.previewHeight;
        CMediaRecord photo = Photo(1600, 1200, kMediaTypeJpeg);
        doc.SetMedia(&photo, kMediaTypeJpeg);
        CImgBlock* image = doc.GetImage(400, 300);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image == doc.Preview(), c.servedByPreview);
        EXPECT_EQ(doc.DecodeThreads().empty(), c.servedByPreview);
        EXPECT_EQ(doc.HasWorkingImage(), !c.servedByPreview);
    }
}

// The operation is queued before the worker starts and nobody calls GetImage, so running the queue
// has to load the picture by itself. The single recorded decode shows that it is loaded once.
TEST(EditDocLoadThreads, AFirstQueuedOperationLoadsTheRefinedPictureOnTheDocumentThread) {
    TestEditDoc doc;
    CMediaRecord photo = Photo(640, 480, kMediaTypeNef);
    doc.SetMedia(&photo, kMediaTypeNef);
    doc.AddOperation(Brightness(2));
    ASSERT_EQ(doc.Start(), 1);
    doc.WaitIdle();
    ASSERT_EQ(doc.DecodeThreads().size(), 1u);
    ASSERT_EQ(doc.Runs().size(), 1u);
    EXPECT_EQ(doc.Runs()[0].outcome, 1);
    auto expected = Expected(Brightness(2), Gradient(doc.pictureWidth, doc.pictureHeight).get());
    EXPECT_TRUE(SamePixels(doc.Result(), expected.get()));
}

TEST(EditDocLoadThreads, AFailedDecodeLeavesNothingToShow) {
    struct FailingDoc : TestEditDoc {
        // Replaces the recording decode as well, so DecodeThreads stays empty for this document.
        std::unique_ptr<CImgBlock> DecodeFullImage(const CMediaRecord&, const CancelFlag*) override {
            return nullptr;
        }
    };
    for (MediaFileType type : {kMediaTypeJpeg, kMediaTypeNef}) {
        FailingDoc doc;
        CMediaRecord photo = Photo(640, 480, type);
        doc.SetMedia(&photo, type);
        EXPECT_EQ(doc.GetImage(-1, -1), nullptr);
        EXPECT_FALSE(doc.HasWorkingImage());
    }
}
