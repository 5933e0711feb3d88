/*
 * Checks the in-memory side of the media library: the builder of LIKE patterns, the tree node with
 * its two kinds of ownership, and the copying of tags and media. Trees are put together by hand
 * from raw pointers, since who frees the image, the buffers and the children is what the node
 * tests are about. No database is opened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/MediaEntries.h"

namespace {

// Takes over the array the builder returns, so it is freed with delete[] after the copy. A null
// result becomes the text "<null>" because a std::string must not be built from a null pointer.
std::string Pattern(const char* text) {
    std::unique_ptr<char[]> pattern(MakeLikePattern(text));
    return pattern ? pattern.get() : "<null>";
}

TEST(MakeLikePattern, EscapesWildcardsAndTheEscapeCharacter) {
    EXPECT_EQ(Pattern(""), "%%");
    // The inner text becomes 10#%#_off##1, with a # before each special character, and then gets
    // its own unescaped % at both ends.
    EXPECT_EQ(Pattern("10%_off#1"), "%10#%#_off##1%");
    EXPECT_EQ(Pattern("trip"), "%trip%");
    EXPECT_EQ(Pattern("%%%"), "%#%#%#%%");
    EXPECT_EQ(MakeLikePattern(nullptr), nullptr);
}

// An image that counts its deletions, to see a node free it exactly once.
struct CountingImage : CNodeImage {
    explicit CountingImage(int* deletions) : deletions(deletions) {}
    ~CountingImage() override { ++*deletions; }
    int* deletions;
};

TEST(CTagTree, NewNodeValues) {
    CTagTree node(TRUE);
    EXPECT_EQ(node.index, -1);
    // 360.0 lies outside the range of both coordinates and stands for "no position".
    EXPECT_EQ(node.longitude, 360.0);
    EXPECT_EQ(node.latitude, 360.0);
    EXPECT_EQ(node.zoomLevel, -1);
    EXPECT_EQ(node.ownsMembers, TRUE);
    ASSERT_NE(node.children, nullptr);
    EXPECT_TRUE(node.children->empty());
    CTagTree bare(FALSE);
    // The constructor argument decides whether a child list is allocated; ownsMembers starts as
    // TRUE either way.
    EXPECT_EQ(bare.children, nullptr);
    EXPECT_EQ(bare.ownsMembers, TRUE);
    CMedia media;
    EXPECT_EQ(media.mediaType, 255);
}

TEST(CTagTree, CloneSharesMembersAndOwnsOnlyItsName) {
    int imageDeletions = 0;
    auto* node = new CTagTree(TRUE);
    node->SetName("Trip");
    node->image = new CountingImage(&imageDeletions);
    node->subNodes = new CTagTree::NodeList();
    node->textBuffer = new char[8];
    node->children->push_back(new CMedia(1, 0, 0));
    // The count is kept beside the vector and does not follow push_back, so it is set by hand.
    node->childCount = 1;

    CTagTree* clone = node->Clone();
    EXPECT_EQ(clone->ownsMembers, FALSE);
    EXPECT_EQ(clone->children, node->children);
    EXPECT_EQ(clone->image, node->image);
    EXPECT_NE(clone->name, node->name);
    EXPECT_STREQ(clone->name, "Trip");
    // The clone goes first: it points at the node's members, and its deletion must leave the image
    // and the children usable.
    delete clone;
    EXPECT_EQ(imageDeletions, 0);
    ASSERT_EQ(node->children->size(), 1u);
    EXPECT_EQ(node->children->at(0)->EntryId(), 1);
    delete node;  // frees image, buffer, sub-node vector and children once (checked by the sanitizers)
    EXPECT_EQ(imageDeletions, 1);
}

TEST(CTagTree, RemoveChildTakesTheFirstMatchOnly) {
    CTagTree node(TRUE);
    // Two children share id 5, one a medium and one a tree node. The match is by id alone, so the
    // one at the front goes and the node stays.
    node.children->push_back(new CMedia(5, 0, 0));
    auto* place = new CTagTree(TRUE);
    place->id = 5;
    node.children->push_back(place);
    node.children->push_back(new CMedia(6, 1, 0));
    node.childCount = 3;
    EXPECT_TRUE(CTagTree::RemoveChild(&node, 5));
    ASSERT_EQ(node.children->size(), 2u);
    EXPECT_EQ(node.children->at(0), place);
    EXPECT_EQ(node.childCount, 2);
    EXPECT_FALSE(CTagTree::RemoveChild(&node, 42));
    // The list itself is freed and its pointer set to null, so a later removal or second deletion
    // has to cope with a missing list.
    CTagTree::DeleteChildren(&node);
    EXPECT_EQ(node.children, nullptr);
    EXPECT_EQ(node.childCount, 0);
    EXPECT_FALSE(CTagTree::RemoveChild(&node, 6));
    CTagTree::DeleteChildren(&node);
}

TEST(CTag, CloneCopiesTheName) {
    CTag tag;
    EXPECT_EQ(tag.name, nullptr);
    std::unique_ptr<CTag> empty(tag.Clone());
    // A tag without a name clones to a null name, not to an empty string.
    EXPECT_EQ(empty->name, nullptr);
    tag.id = 9;
    tag.SetName("Party");
    std::unique_ptr<CTag> copy(tag.Clone());
    EXPECT_EQ(copy->id, 9);
    EXPECT_STREQ(copy->name, "Party");
    EXPECT_NE(copy->name, tag.name);
    CMedia media(3, 1, 0x1000);
    std::unique_ptr<CMedia> mediaCopy(CMedia::Clone(&media));
    EXPECT_EQ(mediaCopy->status, 0x1000);
}

}  // namespace
