// The stand-alone images of the English skin set: every file a pane loads by name is in the built skin folder
// with exactly that name (case included), is read by our own loaders, and agrees with ImageMagick about its
// format and size; the busy animations are GIFs of more than one frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "media/files/bmp/FileBMP.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/png/FilePNG.h"
#include "skin_set_util.h"
#include "skinc_test_util.h"

namespace fs = std::filesystem;
using namespace skinctest;

namespace {

// Button image sets loaded with all seven state files.
const char* const kButtonSets[] = {"EarthMode", "ListMode", "MediaDate", "IptDate"};
const char* const kSevenStates[] = {"_normal",       "_highlight",       "_down",      "_disable",
                                    "_check_normal", "_check_highlight", "_check_down"};

// Single files, by who loads them.
const char* const kFiles[] = {
    // the tag list views' scroll bar
    "scrollv.bi",
    "scrollvup_normal.bi",
    "scrollvup_highlight.bi",
    "scrollvup_down.bi",
    "scrollvup_disable.bi",
    "scrollvdown_normal.bi",
    "scrollvdown_highlight.bi",
    "scrollvDOWN_down.bi",
    "scrollvDOWN_disable.bi",
    "scrollvSlider_normal.bi",
    "scrollvSlider_highlight.bi",
    "scrollvSlider_down.bi",
    "scrollvSlider_disable.bi",
    // the grid panels' bar thumbs
    "thumb_mediascroll_normal.bi",
    "thumb_mediascroll_highlight.bi",
    "thumb_mediascroll_down.bi",
    "thumb_webmediascroll_normal.bi",
    "thumb_webmediascroll_highlight.bi",
    "thumb_webmediascroll_down.bi",
    // combo boxes
    "btndrop_normal.bi",
    "btndrop_highlight.bi",
    "btndrop_down.bi",
    "btndrop_back_normal.bi",
    "btndrop_back_highlight.bi",
    "btndrop_back_down.bi",
    // popup menus
    "MenuChecked.bi",
    // busy popup border pieces and the progress window
    "cprog_hori.bi",
    "cprog_vert.bi",
    "chprog_hori.bi",
    "chprog_vert.bi",
    "progress_normal.bi",
    "progress_highlight.bi",
    // splash, earth picture, thumbnail overlays and placeholders
    "splash.jp",
    "earthview.jp",
    "place_icon.pn",
    "missingthumb.bi",
    "Downloading.bi",
    "missing.bi",
    "video_tag.bi",
    // navigation list and tree lists
    "draghand.bi",
    "event_tag.bi",
    "event_tag_grey.bi",
    "place_tag.bi",
    "place_tag_grey.bi",
    "date_tag.bi",
    "date_tag_grey.bi",
    "open.bi",
    "close.bi",
    // the grid's import button
    "importsome_normal.bi",
    "importsome_highlight.bi",
    "importsome_down.bi",
    "importsome_disable.bi",
    // related tags
    "searchtagbg.bi",
    "begin_normal.bi",
    "begin_highlight.bi",
    "pageup_normal.bi",
    "pageup_highlight.bi",
    "pagedown_normal.bi",
    "pagedown_highlight.bi",
    "end_normal.bi",
    "end_highlight.bi",
    // import tree
    "scanOnce.bi",
    "remove.bi",
    "part_remove.bi",
    "part_scanOnce.bi",
    "avfolder.bi",
    // image editor panels
    "edithscrollbar.bi",
    "edithscrollbar_highlight.bi",
    "edithscrollbar_disable.bi",
    "thumb_edithscrollbar_normal.bi",
    "thumb_edithscrollbar_highlight.bi",
    "thumb_edithscrollbar_down.bi",
    "editvscrollbar.bi",
    "editvscrollbar_highlight.bi",
    "editvscrollbar_disable.bi",
    "thumb_editvscrollbar_normal.bi",
    "thumb_editvscrollbar_highlight.bi",
    "thumb_editvscrollbar_down.bi",
    "bw_normal.bi",
    "bw_highlight.bi",
    "bw_down.bi",
    "bw_disable.bi",
    "radio_fix_normal.bi",
    "radio_fix_highlight.bi",
    "radio_fix_down.bi",
    "radio_fix_disable.bi",
    // busy and notice animations
    "zemwait.gi",
    "zemhouse.gi",
    "zemnewarrival.gi",
    "zemupdatewebdb.gi",
    "zemupdate.gi",
};

std::vector<std::string> AllNames() {
    std::vector<std::string> names(std::begin(kFiles), std::end(kFiles));
    for (const char* set : kButtonSets)
        for (const char* state : kSevenStates)
            names.push_back(std::string(set) + state + ".bi");
    return names;
}

std::string Extension(const std::string& name) {
    return name.substr(name.rfind('.'));
}

}  // namespace

TEST(SkinImagesTest, EveryNamedImageIsInTheSkinFolderWithItsExactName) {
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(BuiltSkinFolder()))
        present.insert(entry.path().filename().string());
    for (const std::string& name : AllNames())
        EXPECT_TRUE(present.count(name)) << name;
}

TEST(SkinImagesTest, OurLoadersAndImageMagickReadEveryPicture) {
    for (const std::string& name : AllNames()) {
        const std::string ext = Extension(name);
        if (ext == ".gi") continue;
        SCOPED_TRACE(name);
        const std::string path = BuiltSkinFolder() + "/" + name;
        std::unique_ptr<CDIB> ours = ext == ".bi"   ? LoadBmpToDib(path.c_str())
                                     : ext == ".pn" ? LoadPngToDib(path.c_str())
                                                    : LoadJpegToDib(path.c_str());
        ASSERT_NE(ours, nullptr);
        const std::string format = ext == ".bi" ? "bmp" : ext == ".pn" ? "png" : "jpeg";
        const RunResult run = RunCommand("identify -format '%m %w %h' " + Quote(format + ":" + path));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string magick = ext == ".bi" ? "BMP3" : ext == ".pn" ? "PNG" : "JPEG";
        EXPECT_EQ(run.output,
                  magick + " " + std::to_string(ours->width) + " " + std::to_string(ours->height));
    }
}

TEST(SkinImagesTest, BusyAnimationsAreGifsOfSeveralFrames) {
    for (const std::string& name : AllNames()) {
        if (Extension(name) != ".gi") continue;
        SCOPED_TRACE(name);
        const RunResult run =
            RunCommand("identify -format '%m\\n' " + Quote("gif:" + BuiltSkinFolder() + "/" + name) +
                       " | sort | uniq -c");
        ASSERT_EQ(run.status, 0) << run.output;
        int frames = 0;
        char format[16] = {};
        ASSERT_EQ(std::sscanf(run.output.c_str(), "%d %15s", &frames, format), 2) << run.output;
        EXPECT_STREQ(format, "GIF");
        EXPECT_GE(frames, 2);
    }
}
