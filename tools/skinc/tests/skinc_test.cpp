// The skin compiler end to end: the shipped containers and a source with every kind of element are read back
// by our skin reader and by skinui.py; images arrive pixel-exact; malformed sources fail with their line.
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>

#include "shell/skin/SkinClassTables.h"
#include "skin_set_util.h"
#include "skinc_test_util.h"

namespace fs = std::filesystem;
using namespace skinctest;

namespace {

// Fixture that gives a test its own folder: the sources are written there and skinc's results go
// to its "out" folder. Tests that read a compiled container back first point the skin reader at
// the folder holding it with SetSkinFolder, then open the container by name, so that order must be
// kept.
class SkincTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        m_folder =
            fs::temp_directory_path() / ("skinc_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // TearDown does not run when a test process is killed, and process ids come round again.
        // An "a.ui" left by such a run would make ExpectFailure report a file that this run never
        // wrote.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "out");
    }
    void TearDown() override {
        // The skin folder is set outside the fixture and so outlives the test. Resetting it here
        // also covers a test that an ASSERT ended early.
        SetSkinFolder("");
        fs::remove_all(m_folder);
    }
    // A source that skinc refuses with its line and message, writing nothing.
    struct BadSource {
        const char* source;
        // Counted from 1 in the source handed to skinc, also when the fault lies in a file it
        // includes.
        int line;
        // A fragment of the message, not the whole text, so the wording around it may change.
        const char* message;
    };
    // Writes the text to "bad.skin", compiles it and checks the exit status, the position and the
    // message. These are EXPECTs, so one wrong case in a table does not hide the cases after it;
    // the trace prints the source that failed.
    void ExpectFailure(const BadSource& c) {
        SCOPED_TRACE(c.source);
        const fs::path source = m_folder / "bad.skin";
        WriteText(source, c.source);
        const RunResult run = RunSkinc((m_folder / "out").string(), {source.string()});
        EXPECT_EQ(run.status, 1);
        // The path and line are matched together with "error: ", so a warning on the same line
        // does not satisfy the check.
        EXPECT_NE(run.output.find(source.string() + ":" + std::to_string(c.line) + ": error: "),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The malformed sources that name a container call it "a", which makes "a.ui" the file to
        // look for; a new case should keep that name. The cases of one test share the "out"
        // folder, so a file written by one of them also fails those that follow.
        EXPECT_FALSE(fs::exists(m_folder / "out" / "a.ui"));
    }

    fs::path m_folder;
};

// Returns 0xRRGGBB for a 24-bit image and 0xAARRGGBB for a 32-bit one, with y counted from the top
// row. It reads three bytes at the least, so it does not suit images of fewer than 24 bits per
// pixel.
uint32_t PixelAt(CDIB* image, int x, int y) {
    BlockLock lock(image);
    const uint8_t* p =
        lock.pixels() + size_t(y) * size_t(image->stride) + size_t(x) * size_t(image->BytesPerPixel());
    // The bytes lie in memory as blue, green, red and, in 32-bit images, alpha.
    uint32_t v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    if (image->bitsPerPixel == 32) v |= uint32_t(p[3]) << 24;
    return v;
}

// A 3 x 2 bottom-up 24-bit BMP whose pixel (x, y) is 0xRRGGBB = (x*40+10, y*50+20, 0x77).
std::string SmallBmp() {
    std::string bmp = "BM";
    // BMP numbers are little-endian, so the lowest byte goes first whatever the byte order of the
    // machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += char(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        bmp += char(v);
        bmp += char(v >> 8);
    };
    // Three pixels of three bytes make 9 bytes, and BMP rows are padded to a multiple of four,
    // hence 12.
    const uint32_t rowBytes = 12;
    // File header: the whole size is 54 + 12 * 2 = 78 bytes, and the pixels start at 54, after the
    // 14 bytes of this header and the 40 of the next.
    u32(54 + rowBytes * 2), u32(0), u32(54);
    u32(40), u32(3), u32(2), u16(1), u16(24), u32(0), u32(rowBytes * 2), u32(2835), u32(2835), u32(0), u32(0);
    // The positive height in the header means that the bottom row is stored first, so y runs from
    // 1 down to 0. A reader that forgets to turn the rows round gets pixels that differ from
    // SmallBmpPixel.
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            bmp += char(0x77);
            bmp += char(y * 50 + 20);
            bmp += char(x * 40 + 10);
        }
        // Fills the 9 pixel bytes up to the 12 of rowBytes.
        bmp.append(3, '\0');
    }
    return bmp;
}
// Must follow the same formula as SmallBmp. Pixel (2, 1) is red 90, green 70, blue 0x77, which
// gives 0x5A4677; red depends on x alone and green on y alone, so swapped axes or channels show
// up.
uint32_t SmallBmpPixel(int x, int y) {
    return uint32_t(x * 40 + 10) << 16 | uint32_t(y * 50 + 20) << 8 | 0x77;
}

// Negative coordinates and a negative value check that signs survive. Panel gives both splits and
// a stretch direction while Tail leaves them out, so the defaults are read back too. Changing a
// number here means changing the expected lines of the round-trip test.
const char kEveryKindSource[] = R"(# every kind of element
container everykind
design 300 200
header 7 -9
image bg gradient 4 3 horizontal #000000 #ff0000
image glass solid 2 2 #11223380
image picture file small.bmp
image photo file small.png
group Panel 1 2 300 40 anchor=right,vcenter split=10 split2=20 stretch=vertical background=bg
    button Go 5 6 20 10 anchor=hcenter normal=picture down=glass checked-disabled=photo
    slider Volume -3 8 100 12 orientation=vertical track=glass thumb=picture thumb-checked-down=photo
    item Caption 9 10 30 11 value=-42
end
group Tail 0 40 300 160 anchor=bottom background=picture
end
item Area 12 13 200 100 value=77
)";

}  // namespace

TEST_F(SkincTest, EveryKindOfElementRoundTrips) {
    // skinc looks for image files in the "images" folder beside the source, so the picture must
    // lie there before the compiler runs.
    WriteText(m_folder / "src" / "images" / "small.bmp", SmallBmp());
    // ImageMagick makes the PNG from the BMP, so both files hold the same pixels and can be
    // compared with the same formula later.
    const RunResult png = RunCommand("convert " + Quote((m_folder / "src/images/small.bmp").string()) + " " +
                                     Quote((m_folder / "src/images/small.png").string()));
    ASSERT_EQ(png.status, 0) << png.output;
    WriteText(m_folder / "src" / "everykind.skin", kEveryKindSource);
    const RunResult run =
        RunSkinc((m_folder / "out").string(), {(m_folder / "src" / "everykind.skin").string()});
    ASSERT_EQ(run.status, 0) << run.output;

    // The numbers are the element kinds: 0 button, 2 slider, 3 group, 4 item.
    const auto table =
        TableOf({{"Panel", 3}, {"Go", 0}, {"Volume", 2}, {"Caption", 4}, {"Tail", 3}, {"Area", 4}});
    SetSkinFolder((m_folder / "out").string());
    CSkinLayout layout("everykind", table.data());

    // The header line ends with the height before the width, so "design 300 200" reads back as
    // "200 300". A button has eight picture slots in the order of its states: normal is 0, down 2,
    // checked-disabled 7. A slider has sixteen, track and thumb in turn for a state, so
    // thumb-checked-down, state 6, lands in slot 2 * 6 + 1 = 13.
    const std::vector<std::string> expected = {
        // Sums: gradient rows 0+85+170+255, three rows; BMP 6 x 0x77 + 3 x (20+70) + 2 x (10+50+90);
        // translucent solid 4 x (0x11+0x22+0x33+0x80). The children carry the right edge of their group
        // (anchors 9: right and vertical centre) besides their own anchors.
        "header 7 -9 200 300",
        "group Panel 1 2 300 40 9 10 0 20 4x3x24:1530",
        "  button Go 5 6 20 10 5 -1 3x2x24:1284 - 2x2x32:920 - - - - 3x2x24:1284",
        "  slider Volume -3 8 100 12 1 -1 0 2x2x32:920 3x2x24:1284 - - - - - - - - - - - 3x2x24:1284 - -",
        "  item Caption 9 10 30 11 1 -1 -42",
        "group Tail 0 40 300 160 2 -1 1 -1 3x2x24:1284",
        "item Area 12 13 200 100 0 -1 77",
    };
    EXPECT_EQ(ReaderDump(layout), expected);
    const std::string file = (m_folder / "out" / "everykind.ui").string();
    // The same expected lines serve both readers, so a mistake shared by skinc and one reader
    // still shows in the other.
    EXPECT_EQ(SkinuiDump(file, {"Panel", "Go", "Volume", "Caption", "Tail", "Area"}), expected);

    // Pixel-exact: the gradient's ends and middle, the translucent solid, the BMP (read bottom-up) and the
    // PNG.
    CDIB* background = layout.Groups()[0]->background.get();
    EXPECT_EQ(PixelAt(background, 0, 0), 0x000000u);
    // Red rises from 0 to 255 over four columns in steps of 85, so column 1 is 0x55. The probes
    // use different rows because a horizontal gradient must not change with y.
    EXPECT_EQ(PixelAt(background, 1, 2), 0x550000u);
    EXPECT_EQ(PixelAt(background, 3, 1), 0xFF0000u);
    auto& go = dynamic_cast<SkinControlElement&>(*layout.Groups()[0]->children[0]);
    // Slot 2 is the down picture. The source writes the colour as red, green, blue, alpha
    // (#11223380), while PixelAt puts alpha in front; the colour bytes come back unscaled by the
    // alpha.
    EXPECT_EQ(PixelAt(go.images[2].get(), 1, 1), 0x80112233u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(PixelAt(go.images[0].get(), x, y), SmallBmpPixel(x, y)) << x << "," << y;
            // Slot 7, checked-disabled, holds the picture that came from the PNG.
            EXPECT_EQ(PixelAt(go.images[7].get(), x, y), SmallBmpPixel(x, y)) << "png " << x << "," << y;
        }
}

// The kind of the first element of that name (groups, their children, top-level items), -1 when none.
int KindOf(const CSkinLayout& layout, const std::string& name) {
    // Names are compared without regard to case. A group is tried before its own children, and
    // top-level items come last, so a name used twice yields the kind of the earlier element in
    // that order.
    for (const auto& group : layout.Groups()) {
        if (strcasecmp(group->name, name.c_str()) == 0) return group->kind;
        for (const auto& child : group->children)
            if (strcasecmp(child->name, name.c_str()) == 0) return child->kind;
    }
    for (const auto& item : layout.Items())
        if (strcasecmp(item->name, name.c_str()) == 0) return item->kind;
    return -1;
}

// Every container of the skin set, for every window built over it: both readers read the same tree, and every
// element the window's class table names is there with the kind the table asks for.
TEST_F(SkincTest, ShippedContainersReadAlikeWithBothReaders) {
    SetSkinFolder(BuiltSkinFolder());
    for (const SkinContainerTables& container : AllSkinContainerTables())
        for (const SkinElementClass* table : container.tables) {
            // A container can have several tables, one for a window built over it, so the table's
            // first name tells them apart in a failure.
            SCOPED_TRACE(std::string(container.container) + " / " + table[0].name);
            CSkinLayout layout(container.container, table);
            std::vector<std::string> names;
            // An entry with an empty name ends the table.
            for (const SkinElementClass* entry = table; entry->name[0]; ++entry)
                names.push_back(entry->name);
            EXPECT_EQ(SkinuiDump(BuiltSkinFolder() + "/" + container.container + ".ui", names),
                      ReaderDump(layout));
            for (const SkinElementClass* entry = table; entry->name[0]; ++entry)
                EXPECT_EQ(KindOf(layout, entry->name), entry->classKind == 5 ? 0 : entry->classKind)
                    << entry->name;
        }
}

TEST_F(SkincTest, EveryShippedSourceCompilesWithoutWarnings) {
    std::vector<std::string> sources;
    for (const auto& entry : fs::directory_iterator(VISTRELLE_SKIN_SOURCES))
        if (entry.path().extension() == ".skin") sources.push_back(entry.path().string());
    // With no source on its command line skinc prints its usage and returns 2; this stops the test
    // earlier, with the real reason.
    ASSERT_FALSE(sources.empty());
    // One run for the whole set, so skinc also finds two sources that build the same container or
    // export the same file.
    const RunResult run = RunSkinc((m_folder / "out").string(), sources);
    EXPECT_EQ(run.status, 0);
    // Warnings leave the exit status at 0, so the empty output is what proves there were none.
    EXPECT_EQ(run.output, "");
}

TEST_F(SkincTest, MalformedSourcesFailWithTheirLine) {
    // The expected lines also fix where a fault is reported: a group without a background or
    // without its "end" is reported at the line that opens the group, a nested group at the inner
    // one, and blank lines count. The overlong name has 34 characters against the limit of 31.
    const BadSource cases[] = {
        {"container a\ndesign 10 10\nbogus 1\n", 3, "unknown statement"},
        {"container a\ndesign 10\n", 2, "design <width> <height>"},
        {"container a\ndesign 10 10\nimage x solid 0 4 #ffffff\n", 3, "image side"},
        {"container a\ndesign 10 10\nimage x solid 4 4 #fffff\n", 3, "colour"},
        {"container a\ndesign 10 10\nimage x file missing.bmp\n", 3, "cannot open"},
        {"container a\ndesign 10 10\nimage x file ../x.bmp\n", 3, "plain name"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\nimage x solid 1 1 #000000\n", 4, "twice"},
        {"container a\ndesign 10 10\n\ngroup g 0 0 10 10\nend\n", 4, "no background"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\ngroup g 0 0 10 10 background=y\nend\n", 4,
         "not defined"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\ngroup g 0 0 10 10 background=x\n", 4,
         "no \"end\""},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\ngroup g 0 0 10 10 background=x\n"
         "group h 0 0 10 10 background=x\n",
         5, "do not nest"},
        {"container a\ndesign 10 10\nend\n", 3, "without a group"},
        {"container a\ndesign 10 10\nbutton b 0 0 10 10\n", 3, "inside a group"},
        {"container a\ndesign 10 10\nitem i 0 0 10 70000\n", 3, "height"},
        {"container a\ndesign 10 10\nitem i 40000 0 10 10\n", 3, "x"},
        {"container a\ndesign 10 10\nitem i 0 0 10 10 value=1 value=2\n", 3, "twice"},
        {"container a\ndesign 10 10\nitem i 0 0 10 10 normal=x\n", 3, "not a setting of a item"},
        {"container a\ndesign 10 10\nitem i 0 0 10 10 anchor=left\n", 3, "anchor \"left\""},
        {"container a\ndesign 10 10\nitem ThisNameIsFarTooLongForTheRecord32 0 0 1 1\n", 3, "31 characters"},
        {"design 10 10\nitem i 0 0 1 1\n", 2, "no container"},
    };
    for (const BadSource& c : cases)
        ExpectFailure(c);
}

TEST_F(SkincTest, NamesNoWindowAsksForAreWarnings) {
    const fs::path source = m_folder / "messagebox.skin";
    // WndRect is a name the message box asks for, and Stray is not. OK is warned about as a group,
    // while a button of that name passes in the geometry test further down, so the kind counts as
    // well as the name.
    WriteText(source,
              "container messagebox\ndesign 10 10\nitem WndRect 0 0 1 1\nitem Stray 0 0 1 1\n"
              "image x solid 1 1 #000000\ngroup OK 0 0 1 1 background=x\nend\n");
    const RunResult run = RunSkinc((m_folder / "out").string(), {source.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(source.string() + ":4: warning: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(source.string() + ":6: warning: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(":3: warning"), std::string::npos) << run.output;
    // A warning does not keep the container from being written.
    EXPECT_TRUE(fs::exists(m_folder / "out" / "messagebox.ui"));
}

// A test's container whose window brings its own class table: its names are not checked against the
// program's tables (nor is its container name), its geometry still is.
TEST_F(SkincTest, AContainerWithItsOwnTablesIsNotCheckedAgainstTheProgramsTables) {
    const fs::path source = m_folder / "ownpanel.skin";
    WriteText(source,
              "container ownpanel\ntables own\ndesign 10 10\nimage x solid 1 1 #000000\n"
              "image p solid 10 10 #000000\ngroup Panel 0 0 10 10 background=p\n    item Stray 2 2 3 3\nend\n"
              "group Other 0 0 10 10 background=x\nend\n");
    const RunResult run = RunSkinc((m_folder / "out").string(), {source.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("no window reads"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Stray"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(source.string() + ":9: warning: picture \"x\" is 1 x 1"), std::string::npos)
        << run.output;
    // "own" is the word the statement takes; another one is an error, not a warning.
    ExpectFailure({"container a\ntables shared\n", 2, "tables own"});
}

// The on-screen test's container compiles without a warning.
TEST_F(SkincTest, TheScreenTestContainerCompilesWithoutWarnings) {
    const RunResult run = RunSkinc((m_folder / "out").string(),
                                   {std::string(VISTRELLE_SOURCE_DIR) + "/shell/screen/controls.skin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

// The drawing statements: a bordered shape pixel-exact at its edges and inside, a composed image, a button
// set filling a button's eight slots, and the stand-alone files (BMP, PNG, JPEG, a GIF of the asked frames)
// as outside tools read them.
TEST_F(SkincTest, DrawnImagesButtonSetsAndStandAloneFiles) {
    // The dot is defined in the included file alone, so the compose statement works only if the
    // include shares its images with the source.
    WriteText(m_folder / "src" / "look.style", "# shared\nimage dot solid 2 2 #ff0000\n");
    WriteText(m_folder / "src" / "drawn.skin", R"(container drawn
design 100 50
include look.style
image box draw 6 4 fill=#0000ff border=#00ff00
image boxdot compose box dot 2 1
buttonset go 10 8 fill=#808080 glyph=close
image track solid 20 4 #111111
buttonset knob 4 4 fill=#202020
group Panel 0 0 100 50 background=boxdot
    button Go 1 1 10 8 set=go
    slider Bar 1 20 20 4 track=track thumbset=knob
end
export boxdot box.bi
export box box.pn
export box box.jp
exportset go
animation busy.gi 16 16 spinner back=#ffffff ink=#000000 frames=5
)");
    const RunResult run = RunSkinc((m_folder / "out").string(), {(m_folder / "src" / "drawn.skin").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // Warnings are allowed here, since the 6 x 4 background does not fill its 100 x 50 group;
    // hence the search for "error" instead of a check for empty output.
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    const auto table = TableOf({{"Panel", 3}, {"Go", 0}, {"Bar", 2}});
    SetSkinFolder((m_folder / "out").string());
    CSkinLayout layout("drawn", table.data());
    CDIB* background = layout.Groups()[0]->background.get();
    // An ASSERT, because the loop below reads six columns of this picture.
    ASSERT_EQ(background->width, 6);
    ASSERT_EQ(background->bitsPerPixel, 24);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(PixelAt(background, x, 0), 0x00FF00u) << x;
        EXPECT_EQ(PixelAt(background, x, 3), 0x00FF00u) << x;
    }
    EXPECT_EQ(PixelAt(background, 0, 2), 0x00FF00u);
    EXPECT_EQ(PixelAt(background, 1, 2), 0x0000FFu);
    // The 2 x 2 dot is placed at (2, 1), so it covers columns 2 and 3 of rows 1 and 2. The blue
    // pixels at columns 1 and 4 of row 2 show that it reaches no further.
    EXPECT_EQ(PixelAt(background, 2, 1), 0xFF0000u);  // the composed dot
    EXPECT_EQ(PixelAt(background, 3, 2), 0xFF0000u);
    EXPECT_EQ(PixelAt(background, 4, 2), 0x0000FFu);
    const auto& go = dynamic_cast<SkinControlElement&>(*layout.Groups()[0]->children[0]);
    for (size_t slot = 0; slot < 8; ++slot)
        EXPECT_NE(go.images[slot], nullptr) << slot;
    // The faces differ by state: normal, highlight and down are three different pictures.
    EXPECT_NE(ImageText(go.images[0].get()), ImageText(go.images[1].get()));
    EXPECT_NE(ImageText(go.images[0].get()), ImageText(go.images[2].get()));
    const auto& bar = dynamic_cast<SkinControlElement&>(*layout.Groups()[0]->children[1]);
    for (size_t slot = 0; slot < 16; ++slot)
        EXPECT_EQ(bar.images[slot] != nullptr, slot == 0 || slot % 2 == 1) << slot;

    const std::string out = (m_folder / "out").string();
    const RunResult files =
        RunCommand("identify -format '%m %w %h %[pixel:p{2,1}]\\n' " + Quote("bmp:" + out + "/box.bi") + " " +
                   Quote(out + "/box.pn") + " " + Quote("jpeg:" + out + "/box.jp"));
    ASSERT_EQ(files.status, 0) << files.output;
    EXPECT_NE(files.output.find("BMP3 6 4 srgb(255,0,0)"), std::string::npos) << files.output;
    EXPECT_NE(files.output.find("PNG 6 4 srgb(0,0,255)"), std::string::npos) << files.output;
    EXPECT_NE(files.output.find("JPEG 6 4"), std::string::npos) << files.output;
    for (const char* state :
         {"_normal", "_highlight", "_down", "_disable", "_check_normal", "_check_highlight", "_check_down"})
        EXPECT_TRUE(fs::exists(m_folder / "out" / (std::string("go") + state + ".bi"))) << state;
    // A button in a container gets eight pictures from the set, but the export writes seven files:
    // checked-disabled has none.
    EXPECT_FALSE(fs::exists(m_folder / "out" / "go_check_disable.bi"));
    const RunResult gif = RunCommand("identify -format '%m %w %h\\n' " + Quote("gif:" + out + "/busy.gi"));
    ASSERT_EQ(gif.status, 0) << gif.output;
    // identify prints a line for a frame, so five lines stand for the five frames asked for.
    EXPECT_EQ(gif.output, "GIF 16 16\nGIF 16 16\nGIF 16 16\nGIF 16 16\nGIF 16 16\n");
}

TEST_F(SkincTest, MalformedDrawingStatementsFailWithTheirLine) {
    const BadSource cases[] = {
        {"container a\ndesign 10 10\nimage x draw 4 4 glyph=nothing\n", 3, "glyph \"nothing\""},
        {"container a\ndesign 10 10\nimage x draw 4 4 colour=#000000\n", 3, "not a drawing setting"},
        {"container a\ndesign 10 10\nimage x draw 4 4 fill=#000000 fill=#ffffff\n", 3, "twice"},
        {"container a\ndesign 10 10\nimage x draw 0 4\n", 3, "number from 1"},
        {"container a\ndesign 10 10\nimage x compose y z 0 0\n", 3, "not defined"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\nexport x x.tif\n", 4, ".bi, .pn or .jp"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\nexport x ../x.bi\n", 4, "plain file name"},
        {"container a\ndesign 10 10\nimage x solid 1 1 #000000\nexport x x.bi\nexport x x.bi\n", 5,
         "written twice"},
        {"container a\ndesign 10 10\nexportset nothing\n", 3, "not defined"},
        {"container a\ndesign 10 10\nanimation x.gi 8 8 spinner ink=#000000\n", 3, "back="},
        {"container a\ndesign 10 10\nanimation x.gif 8 8 spinner back=#ffffff\n", 3, "not named .gi"},
        {"container a\ndesign 10 10\nbuttonset b 8 8 flat=2\n", 3, "number from 0 to 1"},
        {"container a\ndesign 10 10\ninclude missing.style\n", 3, "cannot open"},
        {"container a\ndesign 10 10\ninclude ../x.style\n", 3, "plain"},
        {"container a\ndesign 10 10\ninclude bad.style\n", 3, "bad.style:2: "},
        {"image x solid 1 1 #000000\n", 1, "no container"},
    };
    // It has to lie beside "bad.skin", which ExpectFailure writes into the same folder. Its first
    // line is valid, so the 2 in the message shows that lines are counted in the included file.
    WriteText(m_folder / "bad.style", "image ok solid 1 1 #000000\ncontainer b\n");
    for (const BadSource& c : cases)
        ExpectFailure(c);
}

TEST_F(SkincTest, TwoSourcesWritingOneFileFail) {
    // A source that only exports files needs no container. Either source compiles alone; the clash
    // arises because skinc keeps the names of the written files for the whole run.
    const std::string files = "image x solid 1 1 #000000\nexport x same.bi\n";
    WriteText(m_folder / "one.skin", files);
    WriteText(m_folder / "two.skin", files);
    const RunResult run = RunSkinc((m_folder / "out").string(),
                                   {(m_folder / "one.skin").string(), (m_folder / "two.skin").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find((m_folder / "two.skin").string() + ":2: error: "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("another source"), std::string::npos) << run.output;
}

TEST_F(SkincTest, GeometryTheLayoutWouldMisplaceIsWarnedAbout) {
    const fs::path source = m_folder / "messagebox.skin";
    // The title and LeftPane both move and stretch along one axis, so growth counts twice: in a
    // window 50 wider the title would run from 50 to 200 of 150. BottomPane follows the bottom but
    // stretches sideways, which does not clash. Cancel reaches from 90 to 110 in a group 100 wide,
    // and its down picture is 1 x 1. The line numbers checked below count from the container line.
    WriteText(source, R"(container messagebox
design 100 100
image x solid 1 1 #000000
image title solid 100 20 #000000
image side solid 10 60 #000000
image bottom solid 100 20 #000000
image face solid 20 16 #000000
group title 0 0 100 20 anchor=right stretch=horizontal split=50 background=title
end
group LeftPane 0 20 10 60 anchor=bottom stretch=vertical split=30 background=side
end
group BottomPane 0 80 100 20 anchor=bottom stretch=horizontal split=50 background=bottom
    button OK 10 82 20 16 anchor=bottom normal=face
    button Cancel 90 82 20 16 anchor=right,bottom normal=face down=x
    item WndRect 40 82 10 10 anchor=hcenter
end
)");
    const RunResult run = RunSkinc((m_folder / "out").string(), {source.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string at = source.string() + ":";
    EXPECT_NE(
        run.output.find(at + "8: warning: group \"title\" stretches horizontally and follows the right edge"),
        std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find(at + "10: warning: group \"LeftPane\" stretches vertically and follows the bottom"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(at + "14: warning: \"Cancel\" lies outside its group"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(at + "14: warning: picture \"x\" is 1 x 1 but \"Cancel\" is 20 x 16"),
              std::string::npos)
        << run.output;
    // OK follows the group down with a picture of its size; the centred item is the layout's to place.
    EXPECT_EQ(run.output.find(at + "13: warning"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(at + "15: warning"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(at + "12: warning"), std::string::npos) << run.output;
}
