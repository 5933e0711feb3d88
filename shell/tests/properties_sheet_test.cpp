// The properties sheet over the language module's pages 1007 and 1008: its caption, OK alone (Cancel is
// hidden), the rows of both lists as the row builders give them, and the all-tags text of a photo.
#include <gtest/gtest.h>

#include <functional>

#include "media/files/MediaFileType.h"
#include "media/files/exif/ExifInfo.h"
#include "platform/base/Resources.h"
#include "platform/ui/ListView.h"
#include "shell/sheets/PropertySheetPages.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::Quote;

// The timer procedure takes no user data, so Run leaves the sheet and the function to call here.
std::function<void(CMyPropertySheet&)> gWhileUp;
CMyPropertySheet* gSheet = nullptr;

// Called from the sheet's modal loop. Killing the timer first makes it run once, even if the
// function pumps messages.
void CALLBACK ActWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (gSheet && gSheet->GetSafeHwnd()) gWhileUp(*gSheet);
}

// name -> value of every row of the list.
std::vector<std::pair<std::string, std::string>> ListRows(HWND listWindow) {
    // Borrows the page's list window; Detach gives it up again before the local object ends, so
    // the list stays alive in the sheet.
    CListCtrl list;
    list.Attach(listWindow);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
    list.Detach();
    return rows;
}

// Has the same shape and order as the result of ListRows, so that a builder's table and the shown
// list compare with a plain ==.
std::vector<std::pair<std::string, std::string>> TableRows(const PropertyTable& table) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const PropertyRow& row : table.rows)
        rows.emplace_back(row.name, row.value);
    return rows;
}

class PropertiesSheetTest : public ::testing::Test {
  protected:
    PropertiesSheetTest() {
        m_module = LoadLibraryA("enRES");
        AfxSetResourceHandle(m_module);
    }
    // The resource handle is reset before the module it refers to is freed.
    ~PropertiesSheetTest() override {
        AfxSetResourceHandle(nullptr);
        if (m_module) FreeLibrary(m_module);
    }
    // DoModal blocks until the sheet closes, so the timer is set before it. Run adds no closing of
    // its own: the function passed in has to post OK as its last step, or DoModal does not return.
    INT_PTR Run(CMyPropertySheet& sheet, std::function<void(CMyPropertySheet&)> whileUp) {
        gSheet = &sheet;
        gWhileUp = std::move(whileUp);
        SetTimer(nullptr, 0, 10, ActWhileUp);
        const INT_PTR result = sheet.DoModal();
        gSheet = nullptr;
        return result;
    }
    // Members are set up before the constructor body, so LoadLibraryA already runs with this
    // variable set.
    test_support::ScopedEnv m_program{"VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)};
    test_support::TempDir m_dir{"propsheet"};
    HMODULE m_module = nullptr;
};

TEST_F(PropertiesSheetTest, APhotoShowsItsGeneralAndExifRowsAndEndsWithOk) {
    // Checked here because the constructor, which loads the module, cannot use a fatal check.
    ASSERT_TRUE(m_module) << "no enRES in " << VISTRELLE_BUILT_PROGRAM_DIR;
    const std::string jpeg = m_dir / "sunset.jpg";
    ASSERT_TRUE(test_support::Magick("convert", "-size 64x48 xc:gray " + Quote(jpeg)));
    ASSERT_TRUE(test_support::RunCommand("exiftool -q -overwrite_original -Make=NIKON '-Model=NIKON D70' "
                                         "-ISO=200 -FNumber=4 " +
                                         Quote(jpeg))
                    .Ok());
    CMediaRecord photo(jpeg);
    photo.mediaType = 0;
    photo.fileType = kMediaTypeJpeg;
    photo.width = 64;
    photo.height = 48;
    photo.title = "Sunset";
    PropertySheetContext context;
    CMyPropertySheet sheet(photo, context, nullptr);
    ASSERT_TRUE(sheet.HasMorePage());
    auto exif = CExifInfo::Load(jpeg.c_str(), nullptr);
    ASSERT_TRUE(exif);
    // The expected rows come from the same builders the sheet uses, so this test is about the
    // lists showing them completely and in order; the values themselves are not checked against
    // another source, except the camera's.
    const auto expectedExif = TableRows(ExifPropertyRows(*exif, photo));
    const auto expectedGeneral = TableRows(GeneralPropertyRows(photo, false, {}));
    EXPECT_EQ(
        Run(sheet,
            [&](CMyPropertySheet& s) {
                char caption[128] = {};
                ::GetWindowTextA(s.m_hWnd, caption, sizeof(caption));
                // The caption takes the record's title, whereas the name line below takes the file
                // name, as this is the local library.
                EXPECT_STREQ(caption, "Sunset Properties");
                EXPECT_FALSE(::GetWindowLongPtrA(::GetDlgItem(s.m_hWnd, IDCANCEL), GWL_STYLE) & WS_VISIBLE)
                    << "Cancel is hidden";
                EXPECT_EQ(ListRows(::GetDlgItem(s.GeneralPage().m_hWnd, 2031)), expectedGeneral);
                char name[128] = {};
                ::GetWindowTextA(::GetDlgItem(s.GeneralPage().m_hWnd, 2029), name, sizeof(name));
                EXPECT_STREQ(name, "Name: sunset.jpg");
                // The more page is activated before its list is read; a failed switch leaves the
                // function here.
                ASSERT_TRUE(s.SetActivePage(1));
                const auto shown = ListRows(::GetDlgItem(s.MorePage()->m_hWnd, 2028));
                EXPECT_EQ(shown, expectedExif);
                // Fatal, since shown[0] is read next.
                ASSERT_FALSE(shown.empty());
                EXPECT_EQ(shown[0], std::make_pair(std::string("Camera"), std::string("NIKON D70")));
                const std::string all = s.MorePage()->AllTagsText();
                EXPECT_NE(all.find("NIKON D70"), std::string::npos);
                // The text of all tags must stay within 4096 bytes.
                EXPECT_LE(all.size(), 4096u);
                // Posted and not sent: the sheet handles it after this function has returned, and
                // DoModal then ends with IDOK.
                s.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }),
        IDOK);
}

}  // namespace
