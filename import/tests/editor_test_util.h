// Helpers of the image editor's tests: a library of pictures ImageMagick draws, the edit view over it in a
// window of a chosen client size, and comparisons of image blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "import/editor/EditPane.h"
#include "import/editor/ImageEditView.h"
#include "import/tests/fake_edit_pane_host.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pnm.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace edittest {

using test_support::Quote;

// A rectangle as text for failure messages.
inline std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

// The view over the test's library.
class LibraryView : public CImageEditView {
  public:
    LibraryView(MediaDb& db, IEditPaneHost& host) : CImageEditView(host), m_db(db) {}

  protected:
    CMediaTable* MediaTable() override {
        return dynamic_cast<CMediaTable*>(m_db.GetTable("Tbl_Media", FALSE));
    }

  private:
    MediaDb& m_db;
};

class LibraryPane : public CEditPane {
  public:
    LibraryPane(MediaDb& db, IEditPaneHost& host) : CEditPane(host), m_db(db) {}
    std::string lastMessage;
    // The turns asked of the cloud rotation ("left" counter-clockwise, "right").
    std::vector<std::string> cloudRotations;

  protected:
    std::unique_ptr<CImageEditView> MakeView() override {
        return std::make_unique<LibraryView>(m_db, Host());
    }
    void ShowMessage(const char* text) override { lastMessage = text; }
    bool RotateCloudMedia(bool counterClockwise) override {
        cloudRotations.push_back(counterClockwise ? "left" : "right");
        return false;
    }

  private:
    MediaDb& m_db;
};

// Whether the two blocks have the same size and the same B, G, R bytes.
inline bool SamePixels(CImgBlock* a, CImgBlock* b) {
    if (!a || !b || a->width != b->width || a->height != b->height) return false;
    BlockLock la(a), lb(b);
    if (!la || !lb) return false;
    const int pa = a->BytesPerPixel(), pb = b->BytesPerPixel();
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (std::memcmp(la.pixels() + y * a->stride + x * pa, lb.pixels() + y * b->stride + x * pb, 3) !=
                0)
                return false;
    return true;
}

// The pixel (B, G, R) of a block as 0x00RRGGBB.
inline uint32_t PixelAt(CImgBlock* block, int x, int y) {
    BlockLock lock(block);
    const uint8_t* p = lock.pixels() + y * block->stride + x * block->BytesPerPixel();
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Whether the block shows exactly the PPM's pixels.
inline bool SameAsPnm(CImgBlock* block, const test_support::Pnm& pnm) {
    if (!block || pnm.channels != 3 || block->width != pnm.width || block->height != pnm.height) return false;
    for (int y = 0; y < pnm.height; ++y)
        for (int x = 0; x < pnm.width; ++x) {
            const uint8_t* rgb = pnm.At(x, y);
            if (PixelAt(block, x, y) != ((uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]))
                return false;
        }
    return true;
}

// Message boxes while it lives: their texts are kept and each is answered from the queue (OK when empty).
class MessageBoxRecorder {
  public:
    MessageBoxRecorder()
        : m_previous(platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
              texts.push_back(text);
              if (answers.empty()) return IDOK;
              const int answer = answers.front();
              answers.erase(answers.begin());
              return answer;
          })) {}
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<std::string> texts;
    std::vector<int> answers;

  private:
    platform::MessageBoxHandler m_previous;
};

class EditorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        SetCloudLibraryShown(false);
        const std::string library = m_dir.File("library");
        std::filesystem::create_directories(library);
        ASSERT_TRUE(m_db.Open(library.c_str()));
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "editor", WS_POPUP | WS_VISIBLE,
                                      CRect(0, 0, 1000, 800), nullptr, 0));
    }
    void TearDown() override {
        m_view.reset();
        m_parent.DestroyWindow();
        m_db.Close();
        MediaDb::Release();
        SetSkinFolder("");
    }

    // A picture drawn by ImageMagick (arguments after the size) imported into the library; its media id.
    std::int64_t AddPicture(const std::string& name, int width, int height, const std::string& drawing) {
        const std::string path = m_dir.File(name);
        if (!test_support::Magick("convert", "-size " + std::to_string(width) + "x" + std::to_string(height) +
                                                 " " + drawing + " -type TrueColor -depth 8 " + Quote(path)))
            return 0;
        m_db.BeginTransaction(nullptr, FALSE);
        auto imported = m_db.ImportMediaFile(path.c_str(), MediaObjectMaker::WithoutVideo());
        m_db.EndTransaction(nullptr, FALSE, FALSE);
        return imported ? imported->mediaId : 0;
    }
    std::string PathOf(const std::string& name) { return m_dir.File(name); }

    // The view with that client size, showing the medium.
    CImageEditView& OpenInView(std::int64_t mediaId, int clientWidth, int clientHeight) {
        m_view = std::make_unique<LibraryView>(m_db, m_host);
        EXPECT_TRUE(m_view->Create(&m_parent, CRect(0, 0, clientWidth, clientHeight)));
        EXPECT_TRUE(m_view->OpenMediaById(mediaId));
        return *m_view;
    }

    test_support::ScopedFixedPitchScreen m_screen{1600, 1200};
    test_support::TempDir m_dir{"editor"};
    // The program's one library: rotation writes the medium's row through it.
    MediaDb& m_db = *MediaDb::Acquire();
    CWnd m_parent;
    FakeEditPaneHost m_host;
    std::unique_ptr<CImageEditView> m_view;
};

}  // namespace edittest
