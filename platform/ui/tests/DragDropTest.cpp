// Drags inside the program: the input is queued first (button held, moves, release or Esc), then DoDragDrop
// plays it and the registered targets report what they were told. Image lists and the drag image that
// follows the pointer.
#include <string>
#include <vector>

#include "platform/ui/ImageList.h"
#include "platform/ui/OleDragDrop.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// Writes each call it gets into a log shared with the other targets and answers with one fixed
// effect, whatever the source allows. The hooks run inside the callbacks, so a test can change
// windows, clock or input while the drag is under way.
class RecordingTarget : public IDropTarget {
  public:
    explicit RecordingTarget(std::string name, std::vector<std::string>* log, DWORD answer = DROPEFFECT_MOVE)
        : name_(std::move(name)), log_(log), answer_(answer) {}
    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
        Note("enter", keys, p);
        *effect = answer_;
        // The hook runs after the call is noted and the answer is set, so whatever it triggers
        // comes later in the log than this enter.
        if (onEnter) onEnter();
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect) override {
        Note("over", keys, p);
        *effect = answer_;
        if (onOver) onOver();
        return S_OK;
    }
    HRESULT DragLeave() override {
        log_->push_back(name_ + " leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
        Note("drop", keys, p);
        *effect = answer_;
        return S_OK;
    }
    // Empty hooks are skipped; a test sets just the ones it needs.
    std::function<void()> onEnter;
    std::function<void()> onOver;

  private:
    // The keys go into the note too: a held left button shows as a trailing L, which is how the
    // tests tell a call made before the release from one made after it.
    void Note(const char* what, DWORD keys, POINTL p) {
        log_->push_back(DropCallNote(name_, what, keys, p.x, p.y));
    }
    std::string name_;
    // Not owned. Targets share one log so that the order of calls across two of them can be
    // compared.
    std::vector<std::string>* log_;
    DWORD answer_;
};

// Lays out three top-level windows in a row with gaps between them: source covers x 0 to 100, left
// 200 to 300 and right 400 to 500. The child inner sits in left at 210,10 to 260,60 in screen
// coordinates. Tests pick their points from this layout.
class DragDrop : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        source = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        left = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
        inner = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, left);
        right = Make(WS_POPUP | WS_VISIBLE, 400, 0, 100, 100);
        // The drag starts with the left button held over the source.
        headless::MoveMouse(50, 50);
        headless::PressButton(WM_LBUTTONDOWN, 50, 50);
        // Handles the press now, so that the queue holds just the input a test adds before it
        // calls Drag.
        Pump();
    }
    // Runs after a failed assertion too, so it also ends a drag image the test left behind.
    // Revoking a window that was never registered merely returns an error, which is ignored here.
    void TearDown() override {
        RevokeDragDrop(left);
        RevokeDragDrop(right);
        ImageList_EndDrag();
        UiTest::TearDown();
    }
    // Returns when the drag has ended, so the moves and the release or Esc must be queued
    // beforehand, or queued by a target's hook during the drag. The data object is null, which is
    // enough for targets that do not look at it.
    HRESULT Drag(DWORD ok, DWORD* effect) {
        CDefaultDropSource sourceObject;
        return DoDragDrop(nullptr, &sourceObject, ok, effect);
    }

    HWND source = nullptr, left = nullptr, inner = nullptr, right = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(DragDrop, TheTargetUnderThePointerIsEnteredDraggedOverAndDroppedOn) {
    RecordingTarget target("left", &log);
    ASSERT_EQ(RegisterDragDrop(left, &target), S_OK);
    headless::MoveMouse(230, 30);  // over the child: its registered parent takes it
    headless::MoveMouse(240, 35);
    headless::ReleaseButton(WM_LBUTTONUP, 240, 35);
    // No target answers 99, so a changed value proves that DoDragDrop wrote the result.
    DWORD effect = 99;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    // The first move over a target gives an enter without an over, the second gives the over. The
    // drop carries no L because the button is already up by then.
    EXPECT_EQ(log,
              (std::vector<std::string>{"left enter 230,30 L", "left over 240,35 L", "left drop 240,35"}));
    // The drag must give back the mouse capture when it ends.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDrop, APointerRestingOverATargetDragsOverItEveryFiftyMilliseconds) {
    RecordingTarget target("left", &log);
    ASSERT_EQ(RegisterDragDrop(left, &target), S_OK);
    headless::MoveMouse(230, 30);
    // Time moves only when the drag has entered the target; after three overs the button comes up.
    target.onEnter = [&] { clock->Advance(50); };
    // Counts the overs so that the third one ends the drag; without that release the drag would
    // have nothing left to finish it.
    int overs = 0;
    target.onOver = [&] {
        if (++overs == 3)
            headless::ReleaseButton(WM_LBUTTONUP, 230, 30);
        else
            clock->Advance(50);
    };
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    // One queued move yields four calls before the drop. The enter and the first two overs each
    // move the clock on by 50 ms, which brings the next over at the same point, and the third over
    // queues the release instead.
    EXPECT_EQ(log,
              (std::vector<std::string>{"left enter 230,30 L", "left over 230,30 L", "left over 230,30 L",
                                        "left over 230,30 L", "left drop 230,30"}));
}

TEST_F(DragDrop, MovingToAnotherTargetLeavesTheFirst) {
    RecordingTarget a("left", &log), b("right", &log, DROPEFFECT_COPY);
    RegisterDragDrop(left, &a);
    RegisterDragDrop(right, &b);
    // x 250 lies in left, 150 in the gap between source and left, and 450 in right.
    headless::MoveMouse(250, 50);
    headless::MoveMouse(150, 50);  // between the two: nobody
    headless::MoveMouse(450, 50);
    headless::ReleaseButton(WM_LBUTTONUP, 450, 50);
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    // The result is the answer of the target that took the drop, not that of the one entered
    // first.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // The stop at 150 adds nothing but the leave. The release comes at the point of the last move,
    // so no over precedes the drop.
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left leave", "right enter 450,50 L",
                                             "right drop 450,50"}));
}

TEST_F(DragDrop, AReleaseAwayFromTheLastMoveDropsOnWhatLiesUnderTheRelease) {
    RecordingTarget a("left", &log), b("right", &log, DROPEFFECT_COPY);
    RegisterDragDrop(left, &a);
    RegisterDragDrop(right, &b);
    headless::MoveMouse(250, 50);
    // No move leads to 450, so the release itself has to switch targets: left is left, right is
    // entered and then dropped on. The enter on right therefore has no L, unlike in the test
    // above.
    headless::ReleaseButton(WM_LBUTTONUP, 450, 50);
    DWORD effect = 0;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left leave", "right enter 450,50",
                                             "right drop 450,50"}));
}

TEST_F(DragDrop, EscapeCancelsAndTheTargetIsLeft) {
    RecordingTarget target("left", &log);
    RegisterDragDrop(left, &target);
    headless::MoveMouse(250, 50);
    headless::PressKey(VK_ESCAPE);
    DWORD effect = 99;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
    // A cancelled drag overwrites the caller's effect with none rather than leaving the 99.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left leave"}));
}

// The target answers link while the source allows move and copy, so the two have no effect in
// common. The release still ends the drag as a drop in the return value, but the effect is none
// and the target gets a leave in place of the drop.
TEST_F(DragDrop, AnEffectTheSourceDoesNotAllowIsNoDrop) {
    RecordingTarget target("left", &log, DROPEFFECT_LINK);
    RegisterDragDrop(left, &target);
    headless::MoveMouse(250, 50);
    headless::ReleaseButton(WM_LBUTTONUP, 250, 50);
    DWORD effect = 99;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left leave"}));
    // The no-drop cursor from the refused position is still set after the drag.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_NO));
}

TEST_F(DragDrop, LosingTheCaptureEndsTheDragAndLeavesTheTarget) {
    RecordingTarget target("left", &log);
    target.onEnter = [this] { SetCapture(right); };  // something else takes the mouse
    RegisterDragDrop(left, &target);
    headless::MoveMouse(250, 50);
    // This move comes after the capture is lost and must not reach the target, so the log holds no
    // over for 260.
    headless::MoveMouse(260, 50);
    DWORD effect = 99;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L", "left leave"}));
}

TEST_F(DragDrop, RegistrationRulesAndARevokedTargetIsNotCalledAgain) {
    RecordingTarget target("left", &log);
    EXPECT_EQ(RegisterDragDrop(left, &target), S_OK);
    EXPECT_EQ(RegisterDragDrop(left, &target), DRAGDROP_E_ALREADYREGISTERED);
    // A handle value that belongs to no window made here, so registration must refuse it.
    EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x7FFFFFF0), &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(right), DRAGDROP_E_NOTREGISTERED);
    // The target revokes itself from inside its own DragEnter. The drag has to look the
    // registration up again after the callback: neither the move to 260 nor the release may reach
    // the target, and it is not even told to leave.
    target.onEnter = [this] { RevokeDragDrop(left); };
    headless::MoveMouse(250, 50);
    headless::MoveMouse(260, 50);
    headless::ReleaseButton(WM_LBUTTONUP, 260, 50);
    DWORD effect = 99;
    EXPECT_EQ(Drag(DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 250,50 L"}));
}

TEST_F(DragDrop, TheDragImageFollowsThePointerWithItsHotSpotAndTakesNoInput) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, strip);
    // The strip is two 16 by 16 pictures side by side, red then blue, so the colour on screen
    // later tells which image is shown.
    RECT first{0, 0, 16, 16}, second{16, 0, 32, 16};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(mem, &first, red);
    FillRect(mem, &second, blue);
    // The strip has to leave the memory DC before the image list reads it, since a bitmap belongs
    // to one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // Returns the index of the first image added. A strip 32 wide cut into 16 wide images gives
    // two, more than the initial size of one.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    DeleteObject(strip);  // the list keeps copies
    // Drags image 1 with its hot spot at 0,16, the bottom left corner. Nothing is shown until
    // ImageList_DragEnter names a window and a position.
    ASSERT_TRUE(ImageList_BeginDrag(list, 1, 0, 16));
    EXPECT_FALSE(platform::ui::GetDragImageState().shown);
    ASSERT_TRUE(ImageList_DragEnter(left, 10, 40));
    auto state = platform::ui::GetDragImageState();
    EXPECT_TRUE(state.shown);
    EXPECT_TRUE(IsWindowVisible(state.window));
    // The position is relative to left, whose origin is 200,0, and the hot spot is subtracted: 200
    // + 10 - 0 = 210 and 0 + 40 - 16 = 24.
    EXPECT_EQ(state.rect.left, 210);
    EXPECT_EQ(state.rect.top, 24);
    EXPECT_EQ(headless::CaptureWindow(state.window).At(5, 5), 0x0000FFu);  // the second image
    // Lies both in the image, which covers 210,24 to 226,40, and in inner below it.
    POINT over{215, 30};
    EXPECT_EQ(WindowFromPoint(over), inner);  // the image lets the pointer through to the window below
    ImageList_DragMove(50, 60);
    state = platform::ui::GetDragImageState();
    // Again from the origin of left less the hot spot: 200 + 50 = 250 and 60 - 16 = 44.
    EXPECT_EQ(state.rect.left, 250);
    EXPECT_EQ(state.rect.top, 44);
    ImageList_DragShowNolock(FALSE);
    EXPECT_FALSE(IsWindowVisible(state.window));
    // Shown again first, so that the check after ImageList_DragLeave proves that leaving hides it.
    ImageList_DragShowNolock(TRUE);
    ImageList_DragLeave(left);
    EXPECT_FALSE(IsWindowVisible(state.window));
    ImageList_EndDrag();
    // state is a copy taken earlier, so it still holds the handle of the window that ending the
    // drag destroyed.
    EXPECT_FALSE(IsWindow(state.window));
    EXPECT_EQ(platform::ui::GetDragImageState().window, nullptr);
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(red);
    DeleteObject(blue);
}

namespace {

TEST_F(DragDrop, ACursorInAnImageListShowsItsPictureWithWhiteWhereItIsTransparent) {
    // An 8 x 8 red cursor whose left half is transparent (AND bits 1).
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, colour);
    RECT all{0, 0, 8, 8};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // Rows of a bitmap made by CreateBitmap are padded to 16 bits, so 8 rows of 8 pixels take 16
    // bytes and the second byte of each pair is padding.
    const std::uint8_t rows[16] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0};
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, rows);
    // FALSE makes this a cursor rather than an icon, with its hot spot at 0,0.
    ICONINFO info{FALSE, 0, 0, mask, colour};
    HICON cursor = CreateIconIndirect(&info);
    ASSERT_NE(cursor, nullptr);
    HIMAGELIST list = ImageList_Create(8, 8, 0xFF, 6, 4);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, cursor), -1) << "only appending";
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, cursor), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, nullptr), -1);
    ASSERT_TRUE(ImageList_BeginDrag(list, 0, 0, 0));
    // With no window given, the position counts from the screen's corner.
    ASSERT_TRUE(ImageList_DragEnter(nullptr, 100, 100));
    const auto shot = headless::CaptureWindow(platform::ui::GetDragImageState().window);
    // x 1 falls in the transparent left half and x 6 in the red right half.
    EXPECT_EQ(shot.At(1, 4), 0xFFFFFFu);
    EXPECT_EQ(shot.At(6, 4), 0xFF0000u);
    ImageList_EndDrag();
    ImageList_Destroy(list);
    DestroyIcon(cursor);
    DeleteObject(mask);
    DeleteObject(colour);
    DeleteObject(red);
}

}  // namespace
