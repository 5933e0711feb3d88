// Helpers of the import tests: a generated folder tree of pictures and traps, and a window that records the
// messages the import worker posts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud_ui/tests/idle_transfers.h"
#include "import/ImportMessages.h"
#include "import/window/ImportHost.h"
#include "media/items/MediaObject.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxTypes.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/WinUser.h"
#include "tests/support/Commands.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace importtest {

using test_support::Quote;

// A JPEG of w x h pixels with an EXIF date, made by ImageMagick and exiftool.
inline bool MakePicture(const std::string& path, int w, int h, const char* date) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!test_support::Magick("convert", "-size " + std::to_string(w) + "x" + std::to_string(h) +
                                             " gradient:teal-yellow -type TrueColor " + Quote(path)))
        return false;
    return test_support::RunQuiet("exiftool -q -overwrite_original -DateTimeOriginal=" + Quote(date) + " " +
                                  Quote(path));
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The generated tree: pictures in nested folders and in two folders of the same name, a hidden folder, an
// unsupported file, a corrupt JPEG and a picture the test black-lists.
struct ImportTree {
    std::string root;
    std::vector<std::string> pictures;  // the ones an import takes
    std::string hiddenPicture, corruptJpeg, unsupported, blackListed;
};

inline ImportTree MakeImportTree(const std::string& root) {
    ImportTree tree{root, {}, {}, {}, {}, {}};
    struct Picture {
        const char* path;
        const char* date;
    };
    const Picture pictures[] = {
        {"a.jpg", "2024:05:03 10:00:00"},           {"trip/b.jpg", "2024:05:17 11:00:00"},
        {"trip/day2/c.jpg", "2024:06:01 09:30:00"}, {"x/2019/d.jpg", "2019:03:02 08:00:00"},
        {"y/2019/e.jpg", "2019:07:04 12:00:00"},
    };
    int size = 120;
    for (const auto& p : pictures) {
        const std::string path = root + "/" + p.path;
        EXPECT_TRUE(MakePicture(path, size, size - 20, p.date)) << path;
        tree.pictures.push_back(path);
        size += 8;
    }
    tree.hiddenPicture = root + "/.hidden/h.jpg";
    EXPECT_TRUE(MakePicture(tree.hiddenPicture, 100, 80, "2020:01:01 00:00:00"));
    tree.blackListed = root + "/trip/crashes.jpg";
    EXPECT_TRUE(MakePicture(tree.blackListed, 100, 80, "2020:01:01 00:00:00"));
    tree.corruptJpeg = root + "/trip/broken.jpg";
    WriteBytes(tree.corruptJpeg, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(300, 'x'));
    tree.unsupported = root + "/notes.txt";
    WriteBytes(tree.unsupported, "not a picture\n");
    return tree;
}

// The tree of the test program, made on first use (the tools it needs are checked first: a missing tool
// fails the test).
inline const ImportTree& SharedImportTree() {
    if (!test_support::HaveMagick()) ADD_FAILURE() << "ImageMagick is needed";
    if (!test_support::HaveProgram("exiftool")) ADD_FAILURE() << "exiftool is needed";
    static test_support::TempDir dir("import-tree");
    static const ImportTree tree = MakeImportTree(dir.File("pictures"));
    return tree;
}

// What the import window would receive, recorded in order.
struct ImportRecord {
    std::vector<std::string> folders;  // WM_IMPORT_STATUS 1
    int skipped = 0;                   // WM_IMPORT_STATUS 2
    std::vector<std::string> reasons;  // WM_IMPORT_STATUS 2 and 3: "path: reason"
    std::vector<std::string> items;    // WM_IMPORT_ITEM with an object: its path
    int failedItems = 0;               // WM_IMPORT_ITEM without one
    int finished = -1;                 // WM_IMPORT_FINISHED's scheduled count
    int finishedMessages = 0;
};

inline ImportRecord* g_record = nullptr;

inline LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_record) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_IMPORT_STATUS:
            if (wParam == kImportStatusFolder) {
                g_record->folders.push_back(*platform::ui::AdoptPayload<std::string>(lParam));
                return 0;
            }
            if (wParam == kImportStatusSkipped) ++g_record->skipped;
            if (auto file = platform::ui::AdoptPayload<SkippedFile>(lParam))
                g_record->reasons.push_back(file->path + ": " + file->reason);
            return 0;
        case WM_IMPORT_ITEM:
            if (auto object = platform::ui::AdoptPayload<CMediaObject>(lParam)) {
                g_record->items.push_back(object->path);
            } else {
                ++g_record->failedItems;
            }
            return 0;
        case WM_IMPORT_FINISHED:
            g_record->finished = static_cast<int>(wParam);
            ++g_record->finishedMessages;
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Dispatches messages until `done` holds (looked at after each message) or about `limitMs` passed.
template <class Done>
void PumpUntil(Done done, int limitMs = 60000) {
    MSG msg;
    for (int waited = 0; !done() && waited < limitMs; waited += 5) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (!done() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

inline HWND MakeRecorderWindow() {
    test_support::RegisterWhiteWindowClass("ImportRecorder", RecorderProc);
    return CreateWindowExA(0, "ImportRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

// The frame as the import window sees it: a plain window, and what the window told it.
class FakeFrame : public IImportHost {
  public:
    FakeFrame() {
        window.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
    }
    ~FakeFrame() override { window.DestroyWindow(); }
    CWnd* FrameWindow() override { return &window; }
    void SetImportWindowOpen(bool open) override {
        importWindowOpen = open;
        if (!open) ++closings;
    }
    void ShowRecentImports() override { ++recentShown; }
    void ReturnToThumbnailGrid() override { ++backToGrid; }
    void RefreshLibraryTotals() override { ++totalsShown; }
    void FocusCurrentView() override { ++focused; }
    std::unique_ptr<cloud::VideoScanner> MakeVideoScanner() override { return nullptr; }
    const cloud::ui::CloudTransfers& Transfers() override { return idleTransfers.transfers; }
    // The import is below the players: its tests import no video.
    const MediaObjectMaker& MediaObjects() override { return mediaObjects; }
    void RunDeviceImport(std::unique_ptr<std::string> device) override {
        deviceImports.push_back(device ? *device : "(none)");
    }
    int RunFolderDialog(CFolderSelectionStore&) override {
        ++folderDialogs;
        return IDCANCEL;
    }

    CWnd window;
    cloud::ui::testing::IdleTransfers idleTransfers;
    MediaObjectMaker mediaObjects = MediaObjectMaker::WithoutVideo();
    bool importWindowOpen = false;
    int closings = 0, recentShown = 0, backToGrid = 0, totalsShown = 0, focused = 0, folderDialogs = 0;
    std::vector<std::string> deviceImports;
};

}  // namespace importtest
