// The skipping decisions of the decode kinds over sequences of frames and field pairs, in decode order:
// non-reference frames alternate for kinds 1 and 2, a skipped frame's second field goes with it, a reference
// picture between non-reference ones restarts the alternation, kind 5 keeps I pictures only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/PictureSkipping.h"

namespace {

struct Picture {
    char type;  // I, P (reference), b (non-reference)
    bool firstOfFrame;
};

// A frame, or the two fields of a frame (written twice, the second as a second field).
std::vector<Picture> Pictures(const std::string& frames, bool fields) {
    std::vector<Picture> pictures;
    for (char type : frames) {
        pictures.push_back({type, true});
        if (fields) pictures.push_back({type, false});
    }
    return pictures;
}

// '.' decoded, 'x' skipped, per picture.
std::string Decisions(int32_t kind, const std::vector<Picture>& pictures) {
    PictureSkipping skipping;
    std::string result;
    for (const Picture& picture : pictures) {
        const bool reference = picture.type != 'b';
        const bool intra = picture.type == 'I';
        const bool expected = picture.firstOfFrame && skipping.WouldSkipFrame(kind, reference, intra);
        const bool skips = skipping.Skips(kind, reference, intra, picture.firstOfFrame);
        if (picture.firstOfFrame) {
            EXPECT_EQ(expected, skips) << "the look-ahead disagrees";
        }
        result += skips ? 'x' : '.';
    }
    return result;
}

struct SkipCase {
    int32_t kind;
    const char* frames;
    bool fields;
    const char* expected;
};

const SkipCase kCases[] = {
    {0, "IPbbbbPbb", false, "........."},
    {1, "IPbbbbPbb", false, "..x.x..x."},
    {2, "IPbbbbPbb", false, "..x.x..x."},
    {3, "IPbbbbPbb", false, "..xxxx.xx"},
    {4, "IPbbbbPbb", false, "..xxxx.xx"},
    {5, "IPbbbbPbbI", false, ".xxxxxxxx."},
    // Field pairs: the second field follows its first.
    {1, "IPbbb", true, "....xx..xx"},
    {3, "IPbb", true, "....xxxx"},
    {5, "IPbI", true, "..xxxx.."},
};

class PictureSkippingKinds : public ::testing::TestWithParam<SkipCase> {};

TEST_P(PictureSkippingKinds, SkipTheirPictures) {
    const SkipCase& c = GetParam();
    EXPECT_EQ(Decisions(c.kind, Pictures(c.frames, c.fields)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, PictureSkippingKinds, ::testing::ValuesIn(kCases), [](const auto& info) {
    return "kind" + std::to_string(info.param.kind) + (info.param.fields ? "_fields" : "_frames") +
           std::to_string(info.index);
});

}  // namespace
