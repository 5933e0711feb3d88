/*
 * Lists, window by window, the named skin elements each window takes from its container, as
 * constant arrays that end in a blank-named entry. Every row before that end gives an element name
 * and a kind (0 button, 2 slider, 3 group, 4 item); buttons and sliders add a control id and some
 * buttons a tooltip id. AllSkinContainerTables ties the arrays to container names, so a new array
 * has to be entered there as well to be reachable through it. Ids repeat from table to table, so
 * an id has a meaning only together with its window.
 */
#include "shell/skin/SkinClassTables.h"

namespace {

// Being constexpr, it lets the arrays be filled at compile time, so they are ready before any
// dynamic initialiser runs. An id or tooltip left out stays 0.
constexpr SkinElementClass Entry(const char* name, int kind, int id = 0, int tooltip = 0) {
    SkinElementClass entry{};
    // Stops at 31 characters, the same limit ReadSkinName keeps for a record's name; a longer name
    // would be cut without notice.
    for (int i = 0; i < 31 && name[i]; ++i)
        entry.name[i] = name[i];
    entry.classKind = kind;
    entry.controlId = id;
    entry.tooltipId = tooltip;
    return entry;
}

// Value-initialised, so its name is empty. In a table without it, a reader looking for the blank
// name would run past the end of the array.
constexpr SkinElementClass kEnd{};

}  // namespace

// Control ids and tooltip ids are separate numberings: Import has 101 for both, but Export has 111
// and 113, and tooltip 120 belongs to Tagging while control 120 is Upload. The extern declarations
// in the header matter for the linkage too: a const array at namespace scope is otherwise private
// to its source file.
const SkinElementClass kMainFrameClasses[] = {
    Entry("Main", 3),
    Entry("Import", 0, 101, 101),
    Entry("Export", 0, 111, 113),
    Entry("Upload", 0, 120, 114),
    Entry("Local", 0, 201, 115),
    Entry("Cloud", 0, 202, 116),
    Entry("Tagging", 0, 106, 120),
    Entry("GeoTagging", 0, 107, 121),
    Entry("Tag", 0, 103, 117),
    Entry("GeoTag", 0, 104, 118),
    Entry("Date", 0, 105, 119),
    Entry("MarginL", 3),
    Entry("Toggle", 0, 102),
    Entry("TagViewFunc", 3),
    Entry("TagViewFunc1", 0, 600),
    Entry("TagViewFunc2", 0, 601),
    Entry("RightSpace", 3),
    Entry("Bottom", 3),
    Entry("ZoomI", 0, 185),
    Entry("Scroll_zoomthumb", 2, 180),
    Entry("Title", 3),
    Entry("LeftPane", 3),
    Entry("RightPane", 3),
    Entry("BottomPane", 3),
    Entry("Icon", 0, 810),
    Entry("min", 0, 811),
    Entry("max", 0, 812),
    Entry("close", 0, 813),
    Entry("Tools", 0, 500),
    Entry("Help", 0, 501),
    Entry("Account", 0, 504),
    Entry("Update", 0, 502, 122),
    Entry("Invite", 0, 503, 123),
    Entry("LeftViewRect", 4),
    Entry("BrowserRect", 4),
    kEnd,
};

// Shares container "main" with the frame's table, yet its Search has id 102, which is Toggle
// there; the id alone does not tell the two apart.
const SkinElementClass kSearchPaneClasses[] = {
    Entry("SearchPane", 3),
    Entry("Search", 0, 102),
    Entry("RECT_Edit", 4),
    kEnd,
};

// Renaming the group here affects both "main" and "geotag", since AllSkinContainerTables lists
// this one array under each.
const SkinElementClass kSplitterClasses[] = {
    Entry("Split", 3),
    kEnd,
};

// Ids do not follow row order: new is 102 although it comes after end, which is 106.
const SkinElementClass kAttachTagClasses[] = {
    Entry("AttachPane", 3),    Entry("UpPane", 3),
    Entry("DownPane", 3),      Entry("LeftPane", 3),
    Entry("RightPane", 3),     Entry("RECT_Edit", 4),
    Entry("close", 0, 101),    Entry("pageup", 0, 103),
    Entry("pagedown", 0, 104), Entry("begin", 0, 105),
    Entry("end", 0, 106),      Entry("new", 0, 102),
    Entry("ListRect", 4),      kEnd,
};

// Prev and next are 102 and 103 here but 101 and 102 in the mini map table, so their handlers are
// not interchangeable.
const SkinElementClass kMarkerBrowserClasses[] = {
    Entry("leftpane", 3),    Entry("prev", 0, 102), Entry("rightpane", 3),  Entry("next", 0, 103),
    Entry("BrowserRect", 4), Entry("toppane", 3),   Entry("bottompane", 3), kEnd,
};

const SkinElementClass kMiniMapViewClasses[] = {
    Entry("Left", 3),       Entry("Right", 3),
    Entry("Bottom", 3),     Entry("main", 3),
    Entry("Close", 0, 103), Entry("GeoTag", 0, 108),
    Entry("Prev", 0, 101),  Entry("Next", 0, 102),
    Entry("EarthRect", 4),  kEnd,
};

const SkinElementClass kVolumeControlClasses[] = {
    Entry("main", 3),
    Entry("Scroll_volume", 2, 101),
    Entry("mute", 0, 102),
    kEnd,
};

const SkinElementClass kUpdateTipsClasses[] = {
    Entry("main", 3),
    Entry("Stop", 0, 101),
    kEnd,
};

// Tooltips do not rise with control ids: 105, 106 and 107 take 11043, 11041 and 11042, while 110,
// 111 and 112 run down from 11040 to 11038.
const SkinElementClass kPlayPaneClasses[] = {
    Entry("PlayPane", 3),
    Entry("Scroll_Play", 2, 101),
    Entry("Sound", 0, 105, 11043),
    Entry("Playctl", 0, 106, 11041),
    Entry("Stop", 0, 107, 11042),
    Entry("SetThumbnail", 0, 112, 11038),
    Entry("OriSize", 0, 110, 11040),
    Entry("FitSize", 0, 111, 11039),
    Entry("Rect_Time", 4),
    Entry("PlayRect", 4),
    kEnd,
};

// Tooltips rise with control ids, not with rows: 101 to 106 give 12009 to 12014, 201 and 202 give
// 12015 and 12016, 301 and 302 give 12017 and 12018. So redeye, 104, keeps 12012 although it is
// listed after resize, 106.
const SkinElementClass kImageEditPaneClasses[] = {
    Entry("EditPane", 3),
    Entry("bwtune", 0, 101, 12009),
    Entry("coltune", 0, 102, 12010),
    Entry("sbtune", 0, 103, 12011),
    Entry("crop", 0, 105, 12013),
    Entry("resize", 0, 106, 12014),
    Entry("redeye", 0, 104, 12012),
    Entry("RotateLeft", 0, 301, 12017),
    Entry("RotateRight", 0, 302, 12018),
    Entry("fitsize", 0, 201, 12015),
    Entry("orgsize", 0, 202, 12016),
    Entry("ViewRect", 4),
    kEnd,
};

const SkinElementClass kImageEditorClasses[] = {
    Entry("TitlePane", 3),
    Entry("Close", 0, 101),
    Entry("LeftPane", 3),
    Entry("RightPane", 3),
    Entry("BottomPane", 3),
    Entry("Apply", 0, 102),
    Entry("Undo", 0, 103),
    Entry("Save", 0, 104),
    Entry("Reset", 0, 105),
    Entry("EditRect", 4),
    kEnd,
};

// One group and three items, so no row carries a control id.
const SkinElementClass kImportTipsClasses[] = {
    Entry("Main", 3), Entry("Rect_Icon", 4), Entry("Rect_Count", 4), Entry("Rect_FileName", 4), kEnd,
};

// Only Begin and End have tooltips, and their ids jump from 104 to 110.
const SkinElementClass kWebMediaBrowserClasses[] = {
    Entry("main", 3),
    Entry("LineUp", 0, 101),
    Entry("LineDown", 0, 102),
    Entry("PageUp", 0, 103),
    Entry("PageDown", 0, 104),
    Entry("Begin", 0, 110, 11044),
    Entry("End", 0, 111, 11045),
    Entry("Rect_MediaScroll", 4),
    Entry("MediaViewRect", 4),
    kEnd,
};

const SkinElementClass kMediaBrowserClasses[] = {
    Entry("Scroll", 3),           Entry("Up", 0, 101),       Entry("Down", 0, 102),
    Entry("RECT_Mediascroll", 4), Entry("MediaViewRect", 4), kEnd,
};

// The tooltip pair runs against the ids: Prev, 101, takes 129 and Next, 102, takes 128.
const SkinElementClass kEarthViewClasses[] = {
    Entry("earthpane", 3),      Entry("Prev", 0, 101, 129),
    Entry("Next", 0, 102, 128), Entry("LRView", 0, 103),
    Entry("TBView", 0, 104),    Entry("CloseMediaView", 0, 105),
    Entry("EarthViewRect", 4),  kEnd,
};

const SkinElementClass kSingleBrowserClasses[] = {
    Entry("BrowserAct", 3), Entry("Prev", 0, 101), Entry("Next", 0, 102),
    Entry("Close", 0, 103), Entry("ViewRect", 4),  kEnd,
};

// Differs from kViewSplitHClasses only in the group's name; the split-view containers list both
// arrays.
const SkinElementClass kViewSplitVClasses[] = {
    Entry("ViewSplitV", 3),
    kEnd,
};

const SkinElementClass kViewSplitHClasses[] = {
    Entry("ViewSplitH", 3),
    kEnd,
};

// Cancel and close share id 104, so code that sees only the id treats them as one command.
const SkinElementClass kMiniGeotagClasses[] = {
    Entry("searchpane", 3), Entry("SearchPlace", 0, 101), Entry("leftpane", 3),  Entry("rightpane", 3),
    Entry("toolpane", 3),   Entry("Reset", 0, 102),       Entry("Ok", 0, 103),   Entry("Cancel", 0, 104),
    Entry("close", 0, 104), Entry("Rect_Place", 4),       Entry("EarthRect", 4), kEnd,
};

// Cancel and Close share 103 here, whereas in the mini geotag table the shared id is 104, which in
// this one is Toggle.
const SkinElementClass kGeotagClasses[] = {
    Entry("Main", 3),           Entry("SearchPlace", 0, 101),
    Entry("MarginL", 3),        Entry("Toggle", 0, 104),
    Entry("Right", 3),          Entry("Bottom", 3),
    Entry("Cancel", 0, 103),    Entry("Close", 0, 103),
    Entry("SavePlace", 0, 102), Entry("Rect_Title", 4),
    Entry("Rect_Place", 4),     Entry("BrowserRect", 4),
    Entry("LeftViewRect", 4),   kEnd,
};

const SkinElementClass kPageViewClasses[] = {
    Entry("Left", 3),         Entry("Right", 3),      Entry("Bottom", 3),
    Entry("top", 3),          Entry("Close", 0, 101), Entry("Back", 0, 102),
    Entry("Forward", 0, 103), Entry("PageRect", 4),   kEnd,
};

const SkinElementClass kLoginClasses[] = {
    Entry("main", 3),        Entry("Close", 0, 101),
    Entry("Login", 0, 102),  Entry("SignUp", 0, 103),
    Entry("Invite", 0, 104), Entry("Remember", 0, 105),
    Entry("Rect_Email", 4),  Entry("Rect_Password", 4),
    Entry("Rect_First", 4),  kEnd,
};

const SkinElementClass kRegisterClasses[] = {
    Entry("main", 3),          Entry("Close", 0, 101),
    Entry("Register", 0, 102), Entry("Rect_Email", 4),
    Entry("Rect_Password", 4), Entry("Rect_Password2", 4),
    Entry("Rect_Name", 4),     Entry("Rect_Help", 4),
    Entry("Rect_Privacy", 4),  kEnd,
};

const SkinElementClass kProgressTipsClasses[] = {
    Entry("main", 3),
    Entry("Stop", 0, 101),
    Entry("Scroll_Progress", 2, 102),
    kEnd,
};

// Close and Cancel share 102, so dismissing the box by either gives the same id; OK alone is 101.
const SkinElementClass kMessageBoxClasses[] = {
    Entry("title", 3),       Entry("Close", 0, 102), Entry("LeftPane", 3),
    Entry("RightPane", 3),   Entry("BottomPane", 3), Entry("OK", 0, 101),
    Entry("Cancel", 0, 102), Entry("WndRect", 4),    kEnd,
};

const SkinElementClass kMediaTagsClasses[] = {
    Entry("main", 3),      Entry("Left", 3),
    Entry("Bottom", 3),    Entry("Middle", 3),
    Entry("Right", 3),     Entry("TagsRect", 4),
    Entry("DGTagRect", 4), Entry("Prev", 0, 101),
    Entry("Next", 0, 102), kEnd,
};

// SkinContainer puts a container's name straight into its file name, "VideoPlayer" giving
// "VideoPlayer.ui", so the mixed case of these names counts on a case-sensitive file system.
const std::vector<SkinContainerTables>& AllSkinContainerTables() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference; it stores pointers to the arrays, not copies.
    static const std::vector<SkinContainerTables> all = {
        {"main", {kMainFrameClasses, kSearchPaneClasses, kSplitterClasses}},
        {"attachtotag", {kAttachTagClasses}},
        {"markerbrowser", {kMarkerBrowserClasses}},
        {"minimapview", {kMiniMapViewClasses}},
        {"volumectrl", {kVolumeControlClasses}},
        {"updatetips", {kUpdateTipsClasses}},
        {"VideoPlayer", {kPlayPaneClasses}},
        {"imgedit", {kImageEditPaneClasses}},
        {"editor", {kImageEditorClasses}},
        {"ImportTips", {kImportTipsClasses}},
        {"webmediabrowser", {kWebMediaBrowserClasses}},
        {"MediaBrowser", {kMediaBrowserClasses}},
        {"earthview", {kEarthViewClasses, kViewSplitVClasses, kViewSplitHClasses}},
        {"SingleBrowser", {kSingleBrowserClasses, kViewSplitVClasses, kViewSplitHClasses}},
        {"minigeotag", {kMiniGeotagClasses}},
        {"geotag", {kGeotagClasses, kSplitterClasses}},
        {"pageview", {kPageViewClasses}},
        {"login", {kLoginClasses}},
        {"register", {kRegisterClasses}},
        {"progresstips", {kProgressTipsClasses}},
        {"messagebox", {kMessageBoxClasses}},
        {"mediatags", {kMediaTagsClasses}},
    };
    return all;
}
