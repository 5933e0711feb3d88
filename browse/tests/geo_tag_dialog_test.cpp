// The geotag name dialog on template 1002 of the English language module, over a library of its own: the
// title it makes of the position, when OK is enabled, and which names OK refuses (with the message shown).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/geo/GeoTagDlg.h"
#include "browse/tests/browse_test_util.h"
#include "core/db/PlaceTable.h"
#include "platform/base/MessageBox.h"
#include "tests/support/LanguageModule.h"

namespace {

// The end code of a modeless run.
class TestedGeoTagDlg : public CGeoTagDlg {
  public:
    using CGeoTagDlg::CGeoTagDlg;
    int Result() const { return m_nModalResult; }
};

// Each test gets its own library holding one stored place, "Home", and a message box handler that
// records instead of showing. TearDown undoes this in reverse: the dialog goes first, while the
// database it was built on is still there.
class GeoTagDialog : public browsetest::ModelLibrary {
  protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        ASSERT_TRUE(language.Loaded());
        // Answering IDOK at once keeps a refusal from waiting for a user; the text stays in
        // messages for the test to compare.
        previousBoxes = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        auto place = std::make_unique<CTagTree>(TRUE);
        place->SetName("Home");
        place->longitude = 2.2945;
        place->latitude = 48.8584;
        ASSERT_TRUE(InsertPlace(place.get(), static_cast<CPlaceTable*>(db.GetTable("Tbl_Place", FALSE))));
    }
    void TearDown() override {
        // Tests that end without OK or Cancel leave the window open, so it is destroyed here.
        if (dialog.m_hWnd) dialog.DestroyWindow();
        platform::SetMessageBoxHandler(previousBoxes);
        ModelLibrary::TearDown();
    }

    // The dialog is created modeless, so no modal loop runs and a test can send it messages
    // directly and read the outcome on the next line.
    void Open(double longitude, double latitude, const char* name) {
        dialog.SetInitial(longitude, latitude, 12, name);
        ASSERT_TRUE(dialog.Create(CGeoTagDlg::kTemplate, nullptr));
    }
    HWND Edit() const { return ::GetDlgItem(dialog.m_hWnd, CGeoTagDlg::kNameEdit); }
    bool OkEnabled() const { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK)); }
    std::string Title() const {
        char text[256] = {};
        ::GetWindowTextA(dialog.m_hWnd, text, sizeof text);
        return text;
    }
    void Type(const std::string& text) const {
        // Taken as unsigned char, a byte above 0x7F is not sign-extended on its way into the
        // WM_CHAR parameter.
        for (unsigned char c : text)
            ::SendMessageA(Edit(), WM_CHAR, c, 0);
    }
    // Sent to the dialog rather than clicked on the button, so the command arrives even while OK
    // is disabled.
    void PressOk() const { ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

    test_support::ScopedLanguageModule language;
    platform::MessageBoxHandler previousBoxes;
    std::vector<std::string> messages;
    TestedGeoTagDlg dialog{db};
};

TEST(GeoTagDialogTitle, ShowsThePositionWithHemispheres) {
    struct Case {
        double longitude, latitude;
        const char* title;
    };
    // Longitude comes first in a case but latitude first in the title: -33.8688 becomes 33.869S,
    // the sign turning into the letter. The limits 180 and -90 still count as positions; one
    // coordinate out of range leaves only the prefix.
    const Case cases[] = {
        {-122.1419, 37.4419, "Point: 37.442N, 122.142W"},
        {151.2093, -33.8688, "Point: 33.869S, 151.209E"},
        {180.0, -90.0, "Point: 90.000S, 180.000E"},
        {-180.5, 10.0, "Point: "},
        {10.0, 90.5, "Point: "},
        {360.0, 360.0, "Point: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGeoTagDlg::TitleFor(c.longitude, c.latitude), c.title) << c.longitude << " " << c.latitude;
}

TEST_F(GeoTagDialog, TitleAndEmptyNameKeepOkDisabledUntilALetterIsTyped) {
    Open(-122.1419, 37.4419, nullptr);
    EXPECT_EQ(Title(), "Point: 37.442N, 122.142W");
    EXPECT_FALSE(OkEnabled());
    Type("   ");
    EXPECT_FALSE(OkEnabled());
    Type("x");
    EXPECT_TRUE(OkEnabled());
    ::SetWindowTextA(Edit(), " \t ");
    EXPECT_FALSE(OkEnabled());
}

TEST_F(GeoTagDialog, PresetNameIsShownAndCutTo200Bytes) {
    // The two-byte letter fills bytes 200 and 201, so a cut at exactly 200 would split it. The
    // whole letter is dropped, leaving 199 bytes.
    Open(2.0, 3.0, (std::string(199, 'a') + "\xc3\xa9" + "tail").c_str());
    char text[512] = {};
    ::GetWindowTextA(Edit(), text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(199, 'a'));
    EXPECT_TRUE(OkEnabled());
}

TEST_F(GeoTagDialog, BlankAndExistingNamesAreRefusedAndTheDialogStays) {
    Open(-122.1419, 37.4419, nullptr);
    PressOk();
    ::SetWindowTextA(Edit(), "  Home\t ");
    // The blanks around the name are ignored in the comparison, so this matches the stored "Home".
    PressOk();
    ASSERT_TRUE(::IsWindow(dialog.m_hWnd));
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a valid GeoTag Name first.",
                                                  "The Tag Name already exists."}));
    // Names differ by letter case.
    ::SetWindowTextA(Edit(), "  home  ");
    PressOk();
    EXPECT_FALSE(::IsWindow(dialog.m_hWnd));
    EXPECT_EQ(dialog.Result(), IDOK);
    EXPECT_EQ(dialog.m_name, "home");
    // Still the two earlier refusals: accepting "home" showed no message.
    EXPECT_EQ(messages.size(), 2u);
    // The dialog writes nothing.
    EXPECT_EQ(Sql("select name from Tbl_Place;"), "Home\n");
}

TEST_F(GeoTagDialog, CancelEndsWithCancel) {
    Open(2.0, 3.0, "Somewhere");
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindow(dialog.m_hWnd));
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
