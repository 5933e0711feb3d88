// The properties sheet in the cloud library: which media get the more page (a JPEG only with at least three
// stored metadata items), and the page's first activation asking for the metadata of the right object under
// the busy popup: rows from the answer, the error text in a message box after a failure or an Escape, and
// a new request at the next activation until one succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "media/files/MediaFileType.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ListView.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/sheets/PropertySheetPages.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The movie test expects a first row of Format = MP4 for a record of this type.
constexpr int kMp4FileType = 293;
// AddMedium stores this key without its leading "a/", while the tests expect the page to ask with
// it, so they also check that the page puts the prefix back.
const std::string kKey = "a/" + std::string(40, 'c') + "/" + std::string(40, 'd');

// Flattens the table to name and value pairs in row order and leaves the groups out, so the result
// compares directly with what ListRows reads.
Rows TableRows(const PropertyTable& table) {
    Rows rows;
    for (const PropertyRow& row : table.rows)
        rows.emplace_back(row.name, row.value);
    return rows;
}

// Attaches a local CListCtrl to the page's existing list window. The Detach before returning lets
// go of the handle, so the end of the local object does not take the window with it.
Rows ListRows(HWND listWindow) {
    CListCtrl list;
    list.Attach(listWindow);
    Rows rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
    list.Detach();
    return rows;
}

// The storage's answer to the page: what was asked for, and how it ends.
struct HeadScript {
    // kSucceeds and kFails both report a finished job, with 1 or 0 as result; kEscape posts a
    // cancel ahead of the finish; kRefusesToStart makes Start return false and posts nothing.
    enum Ending { kSucceeds, kFails, kEscape, kRefusesToStart };
    Ending ending = kSucceeds;
    CloudMetadata metadata;
    std::string errorText;
    std::vector<std::string> askedKeys;
};

// Plays the storage's side of a request without a network. It keeps a reference to the fixture's
// script, so a test that changes the ending between two activations changes what the next head
// does, and the asked keys of several heads gather in one list.
class ScriptedHead : public ICloudObjectHead {
  public:
    explicit ScriptedHead(HeadScript& script) : script_(script) {}
    bool Start(const std::string& objectKey, HWND window) override {
        // Noted before the ending is looked at, so that a refused start counts as a request too;
        // the failure test's count of two depends on it.
        script_.askedKeys.push_back(objectKey);
        switch (script_.ending) {
            case HeadScript::kRefusesToStart:
                return false;
            // Both messages are posted, so Start returns before the page sees either, and the
            // cancel is queued first.
            case HeadScript::kEscape:
                ::PostMessageA(window, WM_TIPPOPUP_CANCEL, 0, 0);
                ::PostMessageA(window, WM_CLOUD_JOB_FINISHED, 1, 0);  // late: the page gave up on it
                return true;
            default:
                ::PostMessageA(window, WM_CLOUD_JOB_FINISHED, script_.ending == HeadScript::kSucceeds, 0);
                return true;
        }
    }
    CloudMetadata Metadata() const override {
        // Metadata is handed out for a success alone. A test can therefore fill in the items
        // beforehand and still expect empty rows after a failure.
        return script_.ending == HeadScript::kSucceeds ? script_.metadata : CloudMetadata{};
    }
    std::string ErrorText() const override { return script_.errorText; }

  private:
    HeadScript& script_;
};

// A timer procedure has no parameter for user data, so the sheet and the function to run in it are
// passed through these two globals, which Run sets.
std::function<void(CMyPropertySheet&)> gWhileUp;
CMyPropertySheet* gSheet = nullptr;

// Runs inside the sheet's modal loop. The timer is killed first because the function pumps
// messages itself while the page waits for its answer, and a repeating 10 ms timer would enter it
// again. Outside of Run gSheet is null and a tick does nothing.
void CALLBACK ActWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (gSheet && gSheet->GetSafeHwnd()) gWhileUp(*gSheet);
}

class CloudPropertiesTest : public ::testing::Test {
  protected:
    // The resource module and the skin are set before a test makes its sheet, and the library
    // folder exists before SetUp opens the database in it.
    CloudPropertiesTest() {
        m_module = LoadLibraryA("enRES");
        AfxSetResourceHandle(m_module);
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        std::filesystem::create_directories(m_folder);
        // Collects the text of each box and answers OK at once, so no box waits for a user and the
        // tests can compare the texts in order.
        m_previousBox = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    // Puts the earlier box handler back first, since the one installed here captures this fixture.
    // The resource handle is reset before its module is freed, so it does not point to an unloaded
    // module.
    ~CloudPropertiesTest() override {
        platform::SetMessageBoxHandler(m_previousBox);
        m_db.CloseWebDatabase();
        m_db.Close();
        SetSkinFolder("");
        AfxSetResourceHandle(nullptr);
        if (m_module) FreeLibrary(m_module);
    }
    // The fatal checks stand here and not in the constructor, where ASSERT macros cannot return; a
    // failure here also keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_module) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
        ASSERT_TRUE(m_db.Open(m_folder.c_str()));
        ASSERT_TRUE(m_db.OpenWebDatabase());
        m_context.cloudMode = true;
        m_context.library = &m_db;
        // Reads m_storageError at the time of the call: an empty text means the storage is ready,
        // any other is handed to the page as the reason.
        m_context.cloud.prepareStorage = [this](std::string& text) {
            text = m_storageError;
            return m_storageError.empty();
        };
        // Makes a new head for each request, all of them on the same script.
        m_context.cloud.makeHead = [this] { return std::make_unique<ScriptedHead>(m_script); };
        // Gives a short and a long codec name, which the movie's rows show as Format and
        // Format/Info. Ids other than these two give two empty strings.
        m_context.cloud.names.codec = [](int id) -> std::pair<std::string, std::string> {
            if (id == 27) return {"h264", "H.264 / AVC"};
            if (id == 86018) return {"aac", "AAC (Advanced Audio Coding)"};
            return {};
        };
        m_context.cloud.names.channelLayout = [](std::int64_t, int channels) {
            return channels == 2 ? std::string("stereo") : std::string("mono");
        };
    }

    // A cloud medium of the type stored under kKey in so many pieces with so many metadata items.
    CMediaRecord AddMedium(int mediaType, int fileType, int pieces, int metaCount) {
        // If the table is not of the expected class the cast gives null; the checks below then
        // fail through `web &&` without using it.
        auto* web = dynamic_cast<CWebMediaTable*>(m_db.GetTable("Tbl_Media", TRUE));
        WebMediaInfo info;
        // Drops the two characters "a/". Tests insert this key several times, so each record is
        // loaded back by its mediaId and not by its key.
        info.key = kKey.substr(2);
        info.status = CWebMediaTable::kElidedA;
        info.numb = pieces;
        info.metaNumb = metaCount;
        info.mediaType = mediaType;
        info.fileType = fileType;
        info.title = "Harbour";
        EXPECT_TRUE(web && web->InsertMedia(&info));
        CMediaRecord medium;
        EXPECT_TRUE(web && web->LoadMediaItemById(info.mediaId, &medium));
        return medium;
    }

    // Opens the sheet, runs `whileUp` in it, closes it with OK.
    void Run(CMyPropertySheet& sheet, std::function<void(CMyPropertySheet&)> whileUp) {
        gSheet = &sheet;
        // OK is posted after the test's function has returned, even if an ASSERT in it left early,
        // because ASSERT returns from that function alone. The sheet is thus closed in either case
        // and DoModal comes back.
        gWhileUp = [whileUp](CMyPropertySheet& s) {
            whileUp(s);
            s.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
        // Has to be set before DoModal, which does not return until the sheet is closed; its
        // message loop delivers the tick.
        SetTimer(nullptr, 0, 10, ActWhileUp);
        EXPECT_EQ(sheet.DoModal(), IDOK);
        gSheet = nullptr;
    }
    static Rows MoreRows(CMyPropertySheet& sheet) {
        return ListRows(::GetDlgItem(sheet.MorePage()->m_hWnd, 2028));
    }
    // Leaves the more page and comes back to it.
    static void ActivateMoreAgain(CMyPropertySheet& sheet) {
        // Page 0 is the general page and page 1 the more page. Going through page 0 is what makes
        // the second call a new activation.
        ASSERT_TRUE(sheet.SetActivePage(0));
        ASSERT_TRUE(sheet.SetActivePage(1));
    }

    // The order of these members matters: the environment variable is in place before the
    // constructor body loads enRES, m_folder is built from m_dir, and the database object is
    // destroyed before the temporary folder.
    test_support::ScopedEnv m_program{"VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)};
    test_support::TempDir m_dir{"cloudprops"};
    std::string m_folder = m_dir / "library";
    HMODULE m_module = nullptr;
    MediaDb m_db;
    PropertySheetContext m_context;
    HeadScript m_script;
    std::string m_storageError;
    std::vector<std::string> m_boxes;
    platform::MessageBoxHandler m_previousBox;
};

TEST_F(CloudPropertiesTest, AJpegHasTheMorePageOnlyWithThreeStoredItems) {
    struct Case {
        int mediaType, fileType, metaCount;
        bool more;
    };
    // The count decides for the JPEG alone: 2 items give no page and 3 do, while a PNG and a movie
    // get it with 0.
    const Case cases[] = {
        {0, kMediaTypeJpeg, 2, false},
        {0, kMediaTypeJpeg, 3, true},
        {0, kMediaTypePng, 0, true},
        {1, kMp4FileType, 0, true},
    };
    for (const Case& c : cases) {
        const CMediaRecord medium = AddMedium(c.mediaType, c.fileType, 1, c.metaCount);
        CMyPropertySheet sheet(medium, m_context, nullptr);
        EXPECT_EQ(sheet.HasMorePage(), c.more) << c.mediaType << " " << c.fileType << " " << c.metaCount;
    }
}

TEST_F(CloudPropertiesTest, APhotosDetailsAreFetchedOnceAtTheFirstActivation) {
    // The "0" item makes no row, and values are percent-decoded: %C3%A9 becomes the two UTF-8
    // bytes of é and %20 a space. The rows have their own order, since Flash comes before ISO
    // although 9iso stands before 9fla here.
    m_script.metadata = {{"0", "harbour.jpg"}, {"9CAM", "Caf%C3%A9%20Cam"}, {"9iso", "200"}, {"9fla", "No"}};
    const CMediaRecord single = AddMedium(0, kMediaTypeJpeg, 1, 4);
    const CMediaRecord pieces = AddMedium(0, kMediaTypeJpeg, 3, 4);
    const Rows expected = {{"Camera", "Caf\xC3\xA9 Cam"}, {"Flash", "No"}, {"ISO speed ratings", "200"}};
    EXPECT_EQ(TableRows(CloudPhotoPropertyRows(m_script.metadata)), expected);
    for (const CMediaRecord* medium : {&single, &pieces}) {
        CMyPropertySheet sheet(*medium, m_context, nullptr);
        ASSERT_TRUE(sheet.HasMorePage());
        Run(sheet, [&](CMyPropertySheet& s) {
            ASSERT_TRUE(s.SetActivePage(1));
            // Holds right after SetActivePage, because the page waits for the answer within its
            // activation.
            EXPECT_TRUE(s.MorePage()->CloudDetailsLoaded());
            EXPECT_FALSE(::GetWindowLongPtrA(::GetDlgItem(s.MorePage()->m_hWnd, 2034), GWL_STYLE) &
                         WS_VISIBLE);
            EXPECT_EQ(MoreRows(s), expected);
            EXPECT_TRUE(platform::ui::headless::RenderWindowToPng(s.m_hWnd, m_dir / "cloud-more-page.png"));
            ActivateMoreAgain(s);
            EXPECT_EQ(MoreRows(s), expected);
        });
    }
    // Two sheets with two activations each ask just twice, so the second activation used the
    // loaded rows. A medium in one piece is asked for under its plain key, one in 3 pieces under
    // the key with "-0".
    EXPECT_EQ(m_script.askedKeys, (std::vector<std::string>{kKey, kKey + "-0"}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CloudPropertiesTest, AMoviesDetailsComeFromItsMapObject) {
    // The last eight items, from the last backwards: video codec, frame rate, channel layout, sample rate,
    // audio codec, channels, bits, audio bit rate.
    m_script.metadata = {{"0", "harbour.mp4"}, {"a", "128000"}, {"b", "16"},    {"c", "2"}, {"d", "86018"},
                         {"e", "48000"},       {"f", "3"},      {"g", "29.97"}, {"h", "27"}};
    const CMediaRecord movie = AddMedium(1, kMp4FileType, 5, 9);
    CMyPropertySheet sheet(movie, m_context, nullptr);
    Run(sheet, [&](CMyPropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        const Rows rows = MoreRows(s);
        // The duration is copied from the rows themselves, so its place and name are checked but
        // not its text; the size test keeps rows[1] in range when too few rows came.
        const Rows expected = {{"Format", "MP4"},
                               {"Duration", rows.size() > 1 ? rows[1].second : ""},
                               {"Format", "h264"},
                               {"Format/Info", "H.264 / AVC"},
                               {"Frame rate", "29.97"},
                               {"Format", "aac"},
                               {"Format/Info", "AAC (Advanced Audio Coding)"},
                               {"Bit rate", "128 Kbps"},
                               {"Channel", "stereo"},
                               {"Sampling rate", "48000 Hz"},
                               {"Resolution", "16 bits"}};
        EXPECT_EQ(rows, expected);
    });
    // A movie in 5 pieces is asked for under ".map", not under "-0" like a photo in pieces.
    EXPECT_EQ(m_script.askedKeys, (std::vector<std::string>{kKey + ".map"}));
}

TEST_F(CloudPropertiesTest, AFailedFetchTellsItsTextAndTheNextActivationAsksAgain) {
    const CMediaRecord photo = AddMedium(0, kMediaTypePng, 1, 0);
    struct Case {
        HeadScript::Ending ending;
        std::string errorText;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {HeadScript::kFails,
         "Cloud server encountered an connection error.",
         {"Cloud server encountered an connection error."}},
        {HeadScript::kRefusesToStart,
         "Cloud server encountered an internal error.",
         {"Cloud server encountered an internal error."}},
        {HeadScript::kEscape, "", {}},
    };
    for (const Case& c : cases) {
        // Assigns into the same object the heads refer to, which also empties askedKeys, so the
        // count at the end is for this case alone.
        m_script = HeadScript{};
        m_script.ending = c.ending;
        m_script.errorText = c.errorText;
        m_script.metadata = {{"9iso", "100"}, {"9fla", "No"}, {"9ape", "f/2"}};
        m_boxes.clear();
        CMyPropertySheet sheet(photo, m_context, nullptr);
        Run(sheet, [&](CMyPropertySheet& s) {
            ASSERT_TRUE(s.SetActivePage(1));
            EXPECT_FALSE(s.MorePage()->CloudDetailsLoaded());
            EXPECT_TRUE(MoreRows(s).empty());
            // An Escape shows no box; the two failures show exactly the head's error text.
            EXPECT_EQ(m_boxes, c.boxes);
            m_script.ending = HeadScript::kSucceeds;  // the connection is back
            ActivateMoreAgain(s);
            EXPECT_TRUE(s.MorePage()->CloudDetailsLoaded());
            EXPECT_EQ(MoreRows(s).size(), 3u);
        });
        // One request failed and one succeeded. The refused start is counted as well, as Start
        // notes the key first.
        EXPECT_EQ(m_script.askedKeys.size(), 2u) << c.errorText;
    }
}

TEST_F(CloudPropertiesTest, AStorageThatIsNotReadyIsToldOnceAndNothingIsAsked) {
    m_storageError = "Cloud server encountered an internal error.";
    const CMediaRecord photo = AddMedium(0, kMediaTypePng, 1, 0);
    CMyPropertySheet sheet(photo, m_context, nullptr);
    Run(sheet, [&](CMyPropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        ActivateMoreAgain(s);
        EXPECT_TRUE(MoreRows(s).empty());
    });
    // One box for two activations, and no head was started for either.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{m_storageError}));
    EXPECT_TRUE(m_script.askedKeys.empty());
}

}  // namespace
