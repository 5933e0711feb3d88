// The play pane on the English skin with a recording player in place of the real ones: which player a
// medium gets, reopening, the start volume, seeking with the slider (drag, release, the 100 ms spacing),
// the position messages, stop, the size-to-video widths and the thumbnail made from the frame (read back
// with the sqlite3 CLI and ImageMagick). The library is a real one with video rows. Headless.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "blob_text_bytes.h"
#include "cloud/s3/S3Status.h"
#include "cloud/worker/MediaDownloadWorker.h"
#include "cloud/worker/TransferMessages.h"
#include "core/db/BlobText.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/files/MediaFileType.h"
#include "platform/av/SoundDevice.h"
#include "platform/ui/Messaging.h"
#include "play_pane_test_support.h"
#include "playback/FramePlayer.h"
#include "playback/PlayerMessages.h"
#include "playback/VideoItem.h"
#include "playback/ui/CloudStream.h"
#include "playback/ui/PlayPane.h"
#include "shell/app/LibraryMode.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace playpane_test;
using test_support::Quote;
const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

// PeekMessage takes the messages of all this thread's windows and also runs sends waiting from
// other threads. Painting comes last, so that windows invalidated by the handlers are drawn too.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    platform::ui::headless::PaintPending();
}

// Handles messages as they arrive until the pane's wait ends; whether it did. The deadline only ends a hung
// test.
bool PumpUntilNoWait(TestPlayPane& pane) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        Pump();
        // Tested before the deadline, so a wait that ended in the last round still counts as a
        // success.
        if (!pane.IsWaitShown()) return true;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        // QS_ALLINPUT also wakes for a send from another thread, which the next Pump then handles.
        // The 1000 ms limit lets the deadline be looked at even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    }
}

// Sets up a library in a temporary folder, a viewer window and a pane inside it. The players write
// their calls to m_log and the pane's requests to the main window end up in m_frame, so the tests
// drive the pane with window messages and then compare those two records.
class PlayPaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is needed");
        // The skin folder and the library mode are set through free functions and outlast a test,
        // so both are given a known value before the pane is made.
        SetSkinFolder(kSkin);
        SetCloudLibraryShown(false);
        m_library = m_dir.Path() + "/library";
        std::filesystem::create_directories(m_library);
        ASSERT_TRUE(m_db.Open(m_library.c_str()));
        m_viewer.CreateEx(0, AfxRegisterWndClass(0), "viewer", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 400),
                          nullptr, 0);
        // The options file lies in this test's own temporary folder, so options stored by one test
        // can't reach another.
        m_pane = std::make_unique<TestPlayPane>(m_frame, m_log, &m_db, m_dir.Path() + "/Option.ini");
        ASSERT_TRUE(m_pane->Create(&m_viewer, CRect(0, 0, 640, 400)));
    }
    // Runs even when an ASSERT in SetUp failed, so m_pane may still be null here, which reset()
    // allows. The pane goes first because it is a child of the viewer and was given the address of
    // m_db.
    void TearDown() override {
        m_pane.reset();
        m_viewer.DestroyWindow();
        m_db.Close();
        SetSkinFolder("");
    }

    // A video row for a file of that name (the file itself is never read by the recording players).
    std::int64_t AddVideo(const std::string& name, int durationMs = 10000) {
        return AddMedia(name, 1, durationMs);
    }
    // Returns the new row's id, or 0 when the media table is not there. Callers that depend on the
    // row check for an id above 0 or let the opening fail.
    std::int64_t AddMedia(const std::string& name, int mediaType, int durationMs = 10000) {
        const std::string path = m_dir.Path() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the record is built from its path. Its text also matters to the case of the .mpg
        // file that is no MPEG by content.
        std::ofstream(path) << "not a video";
        CMediaRecord record(path);
        record.mediaType = mediaType;
        record.fileType =
            mediaType == 1 ? VideoTypeFromExtension(path.c_str()) : MediaTypeFromExtension(path.c_str());
        record.width = 300;
        record.height = 200;
        // Both lengths get the same value, so a test's expected times hold whichever of the two
        // the pane reads.
        record.av.duration = record.av.duration2 = durationMs;
        record.av.fps = 25.0;
        auto* table = dynamic_cast<CMediaTable*>(m_db.GetTable("Tbl_Media", FALSE));
        const int rgb[3] = {200, 10, 10};
        // A plain picture gives the row a stored thumbnail, which the thumbnail test later
        // compares with its replacement.
        auto picture = CDIB::CreateFilled(rgb, 32, 24, 24);
        int size = 0;
        AlignedBytes jpeg = EncodeBlockToJpegBuffer(picture.get(), 90, &size);
        MediaThumbnails thumbnails;
        // The span only points into the jpeg buffer, which therefore has to live until InsertMedia
        // has returned.
        thumbnails.large = std::span<const BYTE>(jpeg.get(), static_cast<std::size_t>(size));
        return table ? table->InsertMedia(&record, thumbnails) : 0;
    }

    // Sends what the slider itself would send to its parent. The position half of wParam is 0, so
    // the pane has to read the position from the slider, and a test calls SetPos before it calls
    // this.
    void Scroll(UINT code) {
        CSkinSlider* slider = m_pane->SeekSlider();
        m_pane->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(slider->m_hWnd));
    }

    // The query runs in a process of its own, so it sees what the library has committed to the
    // file and not what the pane merely holds in memory.
    std::string Sql(const std::string& file, const std::string& query) const {
        return test_support::CommandOutput("sqlite3 " + Quote(m_library + "/" + file) + " " + Quote(query));
    }

    // Members are destroyed from the last to the first: the pane goes before the frame, log and
    // database it was given, and the temporary folder and the screen outlast them all.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    test_support::TempDir m_dir{"playpane"};
    std::string m_library;
    MediaDb m_db;
    PlayerLog m_log;
    RecordingPlayPaneHost m_frame;
    CWnd m_viewer;
    std::unique_ptr<TestPlayPane> m_pane;
};

TEST_F(PlayPaneTest, AVideoOpensWithTheFFmpegPlayerAtTheRememberedVolumeAndPlays) {
    const std::int64_t id = AddVideo("clip.mp4");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(m_pane->OpenMedia(id, nullptr));
    EXPECT_EQ(m_log.made, std::vector<PlayerKind>{PlayerKind::FFmpeg});
    // The order counts as well as the calls: the volume is set between opening and starting, so no
    // sound is played at another volume.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Open", "SetVolume 70", "Start 1"}));
    EXPECT_EQ(m_pane->DurationMs(), 10000u);
    EXPECT_FALSE(m_pane->Button(CPlayPane::kPlayButton)->IsChecked())
        << "the button offers pause while playing";
    EXPECT_EQ(m_frame.statusFlags, std::vector<int>{2});

    // The same id again changes nothing.
    EXPECT_TRUE(m_pane->OpenMedia(id, nullptr));
    // Opening the medium that is already open reports success but makes no second player, so
    // playback is not interrupted.
    EXPECT_EQ(m_log.made.size(), 1u);
}

TEST_F(PlayPaneTest, TheSingleMediaBrowserOpensTheWholeMediumThroughItsPaneInterface) {
    ISingleMediaPane& pane = *m_pane;
    EXPECT_EQ(pane.Window(), m_pane.get());
    const std::int64_t id = AddVideo("clip.mp4");
    // The second argument is a scene number here: 3 is refused, while 0 below stands for the whole
    // medium.
    EXPECT_FALSE(pane.OpenMedia(id, 3)) << "the library keeps no scenes";
    EXPECT_TRUE(pane.OpenMedia(id, 0));
    EXPECT_EQ(m_pane->MediaId(), id);
    pane.CloseMedia();
    EXPECT_EQ(m_pane->Player(), nullptr);
    EXPECT_EQ(m_pane->MediaId(), 0);
}

TEST_F(PlayPaneTest, WhatCannotBePlayedLeavesThePaneEmpty) {
    const std::int64_t pictureId = AddMedia("photo.jpg", 0);
    // A valid id makes sure that the refusal below comes from the medium being a picture and not
    // from a missing row.
    ASSERT_GT(pictureId, 0);
    EXPECT_FALSE(m_pane->OpenMedia(pictureId, nullptr));
    EXPECT_FALSE(m_pane->OpenMedia(-1, nullptr));
    // The picture is the only row, so an id 100 higher names nothing.
    EXPECT_FALSE(m_pane->OpenMedia(pictureId + 100, nullptr));
    EXPECT_TRUE(m_log.made.empty());
    EXPECT_EQ(m_pane->Item(), nullptr);
    EXPECT_EQ(m_pane->MediaId(), 0);
}

// Each case names the players that refuse to open, the players expected to be made in order, and
// the one left in charge. For film.wmv the DShow player is made first, fails and is followed by
// FFmpeg; film.avi goes straight to FFmpeg, so its two failure flags never come into play.
TEST_F(PlayPaneTest, AFileTheOtherPlayersCannotOpenPlaysWithTheFFmpegPlayer) {
    struct Case {
        const char* name;
        bool failFrame, failDShow;
        std::vector<PlayerKind> made;
        PlayerKind kind;
    };
    const Case cases[] = {
        // Not an MPEG program stream by its content: straight to the FFmpeg player.
        {"notmpeg.mpg", false, false, {PlayerKind::FFmpeg}, PlayerKind::FFmpeg},
        {"film.wmv", false, true, {PlayerKind::DShow, PlayerKind::FFmpeg}, PlayerKind::FFmpeg},
        {"film2.wmv", false, false, {PlayerKind::DShow}, PlayerKind::DShow},
        {"film.avi", true, true, {PlayerKind::FFmpeg}, PlayerKind::FFmpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing comes before the log is emptied; otherwise the calls that end the previous
        // case's player would show up in the next case.
        m_pane->CloseMedia();
        // The log is overwritten in place because the pane was given this very object when it was
        // made.
        m_log = PlayerLog{};
        m_log.failOpen[0] = c.failFrame;
        m_log.failOpen[2] = c.failDShow;
        ASSERT_TRUE(m_pane->OpenMedia(AddVideo(c.name), nullptr));
        EXPECT_EQ(m_log.made, c.made);
        EXPECT_EQ(m_pane->Kind(), c.kind);
        // Two players made means that the first one failed to open, and it must have been closed
        // before the second took over.
        if (c.made.size() == 2) {
            EXPECT_EQ(m_log.Count("Close 0"), 1) << "the failed player is closed";
        }
    }
}

TEST_F(PlayPaneTest, DraggingMovesTheTimeOnlyAndTheReleaseSeeksOnceEvery100Ms) {
    // With the fake clock, time moves only through Advance, so the 100 ms limit can be tested to
    // the millisecond.
    test_support::ScopedFakeClock clock;
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4", 20000), nullptr));
    CSkinSlider* slider = m_pane->SeekSlider();
    m_log.calls.clear();

    slider->SetPos(16384);  // a quarter: 5,000 ms of 20,000
    Scroll(SB_THUMBTRACK);
    EXPECT_EQ(m_log.Count("Seek"), 0);
    EXPECT_EQ(m_pane->TimeDisplay().Text(), "00:00:05");
    // Positions from the player while dragging do not move the slider.
    m_pane->SendMessage(WM_PLAYER_POSITION, 100, 40);
    EXPECT_EQ(slider->Position(), 16384);

    // 120 ms is more than the spacing, so the release can't be held back by it.
    clock.Advance(120);
    Scroll(SB_THUMBPOSITION);
    // The seek is enclosed in a pause and a resume. The target is 16384 / 65535 of 20,000 ms, cut
    // to 5000.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Pause 1", "Seek 5000 1", "Pause 0"}));
    clock.Advance(99);
    Scroll(SB_ENDSCROLL);
    // Count finds a call by part of its text, so "Seek" matches "Seek 5000 1" whatever the target.
    EXPECT_EQ(m_log.Count("Seek"), 1) << "a second seek within 100 ms";

    // This makes exactly 100 ms since the seek that ran, which is enough. It also shows that the
    // refused attempt did not start the count anew.
    clock.Advance(1);
    // The right end of the slider stands for the full length, hence the seek to 20000 below.
    slider->SetPos(65535);
    Scroll(SB_ENDSCROLL);
    EXPECT_EQ(m_log.Count("Seek 20000 1"), 1);
    EXPECT_EQ(m_log.calls.back(), "Pause 0") << "a seek leaves the video playing";
}

TEST_F(PlayPaneTest, PositionMessagesMoveTheSliderAndTheEndStopsAndRewinds) {
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4", 10000), nullptr));
    CSkinSlider* slider = m_pane->SeekSlider();
    m_pane->SendMessage(WM_PLAYER_POSITION, 2500, 40);
    // 2500 of 10,000 ms is 16383.75 on the slider's scale and is cut to 16383, while the time
    // display rounds 2.5 seconds up to 3.
    EXPECT_EQ(slider->Position(), 16383);
    EXPECT_EQ(m_pane->TimeDisplay().Text(), "00:00:03");

    // The end can be told in three ways: by the special end value, by a position equal to the
    // length, or by one beyond it.
    for (WPARAM end : {WPARAM(kPlayerPositionEnd), WPARAM(10000), WPARAM(12000)}) {
        SCOPED_TRACE(end);
        m_log.calls.clear();
        // The round before has stopped the player, so it is set playing again to give the next end
        // message something to stop.
        m_pane->Player()->Pause(false);
        m_pane->SendMessage(WM_PLAYER_POSITION, end, 40);
        EXPECT_EQ(m_log.Count("Close 1"), 1);
        // The slider stays at its right end after the medium has run out, and the checked button
        // offers play.
        EXPECT_EQ(slider->Position(), CPlayPane::kSeekRange);
        EXPECT_TRUE(m_pane->Button(CPlayPane::kPlayButton)->IsChecked());
    }
}

// When the player found no sound card (here ALSA's configuration names none) the user is told once, by a
// balloon over the picture, and not again at the next position.
TEST_F(PlayPaneTest, NoSoundCardIsToldOnceOverThePicture) {
    const std::string config = m_dir.Path() + "/asound.conf";
    // An empty configuration defines no sound device at all.
    std::ofstream(config) << "";
    test_support::ScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
    {
        CSoundDevice device;
        // Create succeeds even without a card, and only IsAudible tells the difference. Checking
        // both here proves that the changed environment has taken effect before the pane is
        // tested.
        ASSERT_TRUE(device.Create(44100, 16, 25, 2));
        ASSERT_FALSE(device.IsAudible());
    }
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4", 10000), nullptr));
    EXPECT_FALSE(CBalloonMsg::IsShown());
    m_pane->SendMessage(WM_PLAYER_POSITION, 1000, 40);
    ASSERT_TRUE(CBalloonMsg::IsShown()) << "no word of the missing sound";
    // The first balloon is taken away, so that one found after the next position could only be a
    // new one.
    CBalloonMsg::Hide();
    m_pane->SendMessage(WM_PLAYER_POSITION, 2000, 40);
    EXPECT_FALSE(CBalloonMsg::IsShown()) << "told twice";
}

TEST_F(PlayPaneTest, PlayPauseAndStopFollowThePlayer) {
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4"), nullptr));
    m_log.calls.clear();
    CGraphButton* play = m_pane->Button(CPlayPane::kPlayButton);
    // The command is sent straight to the pane, as a click on the button would do it. Checked
    // means not playing, so the first press pauses and the second resumes.
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kPlayButton, 0);
    EXPECT_TRUE(play->IsChecked());
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kPlayButton, 0);
    EXPECT_FALSE(play->IsChecked());
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kStopButton, 0);
    EXPECT_TRUE(play->IsChecked());
    // Stop is logged as "Close 1", whereas a player that failed to open is closed with "Close 0".
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Pause 1", "Pause 0", "Close 1"}));
    // Stopped at the start already: nothing more to do.
    m_pane->SeekSlider()->SetPos(0);
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kStopButton, 0);
    EXPECT_EQ(m_log.Count("Close"), 1);
}

// The play button's face: while the video plays it offers pause (two bars with the dark gap between them
// at its centre), checked it offers play (the light triangle covers its centre).
TEST_F(PlayPaneTest, ThePlayButtonOffersPauseWhilePlayingAndPlayOtherwise) {
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4"), nullptr));
    CGraphButton* play = m_pane->Button(CPlayPane::kPlayButton);
    const auto centreIsLight = [&] {
        // A change of the check state shows in the window only after painting, so pending paints
        // are done before the capture.
        platform::ui::headless::PaintPending();
        const auto face = platform::ui::headless::CaptureWindow(play->m_hWnd);
        const uint32_t pixel = face.At(face.width / 2, face.height / 2);
        // All three channels have to exceed 0xA0, so a strongly coloured pixel such as 0xFFFF80
        // does not count as light.
        return ((pixel >> 16) & 0xFF) > 0xA0 && ((pixel >> 8) & 0xFF) > 0xA0 && (pixel & 0xFF) > 0xA0;
    };
    ASSERT_FALSE(play->IsChecked());
    EXPECT_FALSE(centreIsLight()) << "playing: the pause bars";
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kPlayButton, 0);
    ASSERT_TRUE(play->IsChecked());
    EXPECT_TRUE(centreIsLight()) << "paused: the play triangle";
}

TEST_F(PlayPaneTest, TheThumbSizeSliderRestsWhileAPaneExistsAndComesBackInTheLocalLibraryOnly) {
    // Making the pane has switched the slider off once; destroying it below switches it on again.
    EXPECT_EQ(m_frame.sizeSlider, std::vector<BOOL>{FALSE});
    m_pane.reset();
    EXPECT_EQ(m_frame.sizeSlider, (std::vector<BOOL>{FALSE, TRUE}));

    m_frame.sizeSlider.clear();
    SetCloudLibraryShown(true);
    // Making and destroying a pane in one statement is enough, because the slider is switched by
    // the constructor and the destructor, without a window being created.
    std::make_unique<TestPlayPane>(m_frame, m_log, &m_db, m_dir.Path() + "/Option.ini").reset();
    // Put back only after that pane is gone, since the destructor has to see the cloud mode for
    // this check.
    SetCloudLibraryShown(false);
    EXPECT_EQ(m_frame.sizeSlider, std::vector<BOOL>{FALSE}) << "the cloud library keeps the slider off";
}

TEST_F(PlayPaneTest, TheSizeButtonsAskTheViewerForTheVideosWidth) {
    // Double size asks for twice the frame's width but at least 640: 319 gives 638 and is raised
    // to 640, 320 gives exactly 640, and 400 gives 800. Actual size has no such minimum, so 300
    // stays 300.
    const struct {
        int frameWidth;
        UINT command;
        int width;
    } cases[] = {{300, CPlayPane::kDoubleSize, 640}, {400, CPlayPane::kDoubleSize, 800},
                 {319, CPlayPane::kDoubleSize, 640}, {320, CPlayPane::kDoubleSize, 640},
                 {300, CPlayPane::kActualSize, 300}, {400, CPlayPane::kActualSize, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        m_log.frameWidth = c.frameWidth;
        m_pane->CloseMedia();
        ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip" + std::to_string(c.frameWidth) + ".mp4"), nullptr));
        // Emptied after the opening, so the one width expected below can only come from the
        // button's command.
        m_frame.viewerWidths.clear();
        m_pane->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(m_frame.viewerWidths, std::vector<int>{c.width});
    }
}

TEST_F(PlayPaneTest, TheFrameBecomesTheThumbnailInTheLibraryAndTheGrid) {
    if (!test_support::HaveMagick("convert")) VISTRELLE_FAIL_MISSING("ImageMagick is needed");
    const std::int64_t id = AddVideo("clip.mp4");
    ASSERT_TRUE(m_pane->OpenMedia(id, nullptr));
    // The size is changed after the opening, so it is the grabbed frame that has to bring the new
    // measures.
    m_log.frameWidth = 640;
    m_log.frameHeight = 360;
    m_log.calls.clear();
    // The media row and its picture are kept in two database files, joined by the thumbnail's id.
    const std::string thumbId =
        Sql("mmdb", "select thumb_id from Tbl_Media where media_id=" + std::to_string(id) + ";");
    ASSERT_FALSE(thumbId.empty());
    // hex() turns the blob into plain text, which can pass through the command's output unharmed.
    const std::string before =
        Sql("thumbdb", "select hex(big_thumbnail) from Tbl_Thumb where Thumb_id=" + thumbId);

    m_pane->SendMessage(WM_COMMAND, CPlayPane::kThumbnailFromFrame, 0);
    // The video is held while the frame is taken and goes on afterwards, so making a thumbnail
    // does not stop playback.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Pause 1", "GrabFrame", "Pause 0"}));
    EXPECT_EQ(m_frame.thumbnailsShown, std::vector<std::int64_t>{id});

    const std::string after =
        Sql("thumbdb", "select hex(big_thumbnail) from Tbl_Thumb where Thumb_id=" + thumbId);
    EXPECT_NE(before, after);
    const std::string jpeg = m_dir.Path() + "/thumb.jpg";
    const std::vector<unsigned char> bytes = DecodedBlobText(after);
    // The stream is a temporary and closes at the end of the statement, so ImageMagick finds the
    // whole file.
    std::ofstream(jpeg, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // 640 x 360 shrunk into 320 x 320, the frame's colour (0x3080C0) within JPEG's error.
    EXPECT_EQ(test_support::CommandOutput("identify -format '%w %h' " + Quote(jpeg)), "320 180");
    // ImageMagick gives a channel's mean as 0 to 1, so it is multiplied by 255. The frame has a
    // single colour, so the mean is that colour: about 48, 128 and 192. The tolerance of 4 also
    // covers the cut to a whole number.
    const std::string mean = test_support::CommandOutput(
        "convert " + Quote(jpeg) +
        " -format '%[fx:int(mean.r*255)] %[fx:int(mean.g*255)] %[fx:int(mean.b*255)]' info:");
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(mean.c_str(), "%d %d %d", &r, &g, &b), 3) << mean;
    EXPECT_NEAR(r, 0x30, 4);
    EXPECT_NEAR(g, 0x80, 4);
    EXPECT_NEAR(b, 0xC0, 4);
}

TEST_F(PlayPaneTest, ClosingTheMediumDropsThePendingPositionsAndMutingReachesThePlayer) {
    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("clip.mp4"), nullptr));
    // Posted, not sent, so the position is still in the queue when the medium is closed. Had it
    // been handled afterwards, 5000 of 10,000 ms would have moved the slider to the middle.
    m_pane->PostMessage(WM_PLAYER_POSITION, 5000, 40);
    m_pane->CloseMedia();
    EXPECT_EQ(m_pane->Player(), nullptr);
    Pump();
    EXPECT_EQ(m_pane->SeekSlider()->Position(), 0);

    ASSERT_TRUE(m_pane->OpenMedia(AddVideo("again.mp4"), nullptr));
    m_log.calls.clear();
    // The command goes to the volume popup and not to the pane, so this also tests that the popup
    // passes the change on to the player and to the pane's volume button.
    m_pane->VolumePopup().SendMessage(WM_COMMAND, CVolumeCtrl::kMuteId, 0);
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"SetVolume 0"});
    EXPECT_TRUE(m_pane->Button(CPlayPane::kVolumeButton)->IsChecked());
}

// ---- in the cloud library ----

class CloudPlayPaneTest : public PlayPaneTest {
  protected:
    // A cloud medium playing: its download announced with the medium's audio and video facts.
    void StartPlaying() {
        auto item = std::make_unique<CVideoItem>((m_dir.Path() + "/cloud.mp4").c_str());
        item->mediaId = 42;
        item->mediaType = 1;
        // Size and length come with the item and not with the announcement. Without them the
        // announcement is treated as a failure.
        item->width = 320;
        item->height = 240;
        item->av.duration = item->av.duration2 = 8000;
        ASSERT_TRUE(
            m_pane->StartCloudPlayback(std::move(item), std::make_unique<cloud::CMediaDownloadWorker>()));
        // Until the download is announced there is no player; the pane shows the wait and takes no
        // input.
        EXPECT_TRUE(m_pane->IsWaitShown());
        EXPECT_FALSE(m_pane->IsWindowEnabled());
        cloud::CTransferTask map;
        map.wantMetadata = true;
        // The entries share one name, so only their order tells them apart: after the first come
        // audio bitrate, bits, channels, audio codec, frequency, layout, frame rate and video
        // codec. Moving one would put its value into another field.
        for (const char* value : {"extra", "128000", "16", "2", "86018", "44100", "3", "29.97", "27"})
            map.metadata.push_back({"x-amz-meta-v", value});
        // SendMessage returns after the pane has handled the message, so pointing to a local
        // object is fine here.
        m_pane->SendMessage(cloud::WM_DOWNLOAD_STARTED, 0, reinterpret_cast<LPARAM>(&map));
        ASSERT_NE(m_pane->Player(), nullptr);
        ASSERT_NE(m_pane->Stream(), nullptr);
    }
    bool ViewerAskedToClose() {
        MSG msg;
        bool asked = false;
        // Only the viewer's commands are taken, and they are removed without being dispatched. A
        // second call therefore answers only for requests posted since the first.
        while (PeekMessageA(&msg, m_viewer.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            asked = asked || LOWORD(msg.wParam) == CPlayPane::kCloseViewerCommand;
        return asked;
    }
};

TEST(CloudPlaybackErrorText, EachFailureHasItsText) {
    using cloud::s3::S3Status;
    // With status OK the worker's own text is used, and a general one when that is empty too.
    // Different statuses may share a text, as both connection failures do.
    const struct {
        S3Status status;
        const char* workerText;
        const char* text;
    } cases[] = {
        {S3Status::InvalidBucketNameTooShort, "", "The media on cloud is missing."},
        {S3Status::ErrorNoSuchKey, "", "The media on cloud is incomplete."},
        {S3Status::NameLookupError, "",
         "Could not connect to server, please check your internet connection."},
        {S3Status::FailedToConnect, "",
         "Could not connect to server, please check your internet connection."},
        {S3Status::ErrorUnknown, "", "All access to this object has been disabled."},
        {S3Status::InternalError, "", "Cloud server encountered an connection error."},
        {S3Status::HttpErrorNotFound, "", "Cloud server encountered an connection error."},
        {S3Status::OK, "The worker's own words.", "The worker's own words."},
        {S3Status::OK, "", "Vistrelle encountered an internal error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(CloudPlaybackErrorText(static_cast<int>(c.status), c.workerText), c.text);
    }
}

TEST_F(CloudPlayPaneTest, TheAnnouncedDownloadStartsThePlayerWithTheMediumsFacts) {
    StartPlaying();
    EXPECT_FALSE(m_pane->IsWaitShown());
    EXPECT_TRUE(m_pane->IsWindowEnabled());
    EXPECT_EQ(m_log.made, std::vector<PlayerKind>{PlayerKind::FFmpeg});
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"Open", "SetVolume 70", "Start 1"}));
    const MediaAVAttributes& av = m_pane->Item()->av;
    EXPECT_EQ(av.videoCodecId, 27);
    EXPECT_DOUBLE_EQ(av.fps, 29.97);
    EXPECT_EQ(av.audioLayout, 3);
    EXPECT_EQ(av.audioFreq, 44100);
    EXPECT_EQ(av.audioCodecId, 86018);
    EXPECT_EQ(av.audioChannels, 2);
    EXPECT_EQ(av.audioBits, 16);
    EXPECT_EQ(av.audioBitrate, 128000);
}

TEST_F(CloudPlayPaneTest, ADescriptionWithoutSizeOrLengthIsAFailureThatClosesTheViewer) {
    auto item = std::make_unique<CVideoItem>((m_dir.Path() + "/cloud.mp4").c_str());
    item->mediaId = 42;
    ASSERT_TRUE(m_pane->StartCloudPlayback(std::move(item), std::make_unique<cloud::CMediaDownloadWorker>()));
    // The null lParam means an announcement without metadata. Starting succeeded above, so the
    // missing size and length come to light only here, before a player is made.
    m_pane->SendMessage(cloud::WM_DOWNLOAD_STARTED, 0, 0);
    EXPECT_EQ(m_pane->Player(), nullptr);
    EXPECT_EQ(m_pane->Item(), nullptr);
    EXPECT_EQ(m_pane->messages.size(), 1u);
    EXPECT_TRUE(ViewerAskedToClose());
}

TEST_F(CloudPlayPaneTest, ADryStreamPausesUnderTheWaitStateAndTheUsersWishWaitsInTheButton) {
    StartPlaying();
    CGraphButton* play = m_pane->Button(CPlayPane::kPlayButton);
    m_log.calls.clear();
    // wParam 1 reports that the stream has run dry, 0 that there is data again.
    m_pane->SendMessage(WM_PLAYER_BUFFERING, 1, 0);
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"Pause 1"});
    EXPECT_TRUE(m_pane->IsWaitShown());
    EXPECT_TRUE(m_pane->Stream()->waitingForData.load());
    m_pane->SendMessage(WM_PLAYER_BUFFERING, 1, 0);
    EXPECT_EQ(m_log.calls.size(), 1u) << "a second dry notice changes nothing";

    // Play/pause while dry only turns the button.
    const BOOL before = play->IsChecked();
    // A disabled window is cut off from mouse and keyboard only, so a sent command still reaches
    // the pane.
    m_pane->SendMessage(WM_COMMAND, CPlayPane::kPlayButton, 0);
    EXPECT_NE(play->IsChecked(), before);
    EXPECT_EQ(m_log.calls.size(), 1u);

    // The user asked for a pause: data again leaves the player paused.
    play->SetCheck(TRUE);
    m_pane->SendMessage(WM_PLAYER_BUFFERING, 0, 0);
    // The count is still 1, so the arriving data did not resume the player; the wait ended all the
    // same.
    EXPECT_EQ(m_log.calls.size(), 1u);
    EXPECT_FALSE(m_pane->IsWaitShown());
    EXPECT_TRUE(m_pane->IsWindowEnabled());

    m_pane->SendMessage(WM_PLAYER_BUFFERING, 1, 0);
    // Unchecked is the wish to play, so this time the end of the wait resumes the player.
    play->SetCheck(FALSE);
    m_pane->SendMessage(WM_PLAYER_BUFFERING, 0, 0);
    EXPECT_EQ(m_log.calls.back(), "Pause 0");
}

TEST_F(CloudPlayPaneTest, ASeekRunsOnItsThreadAndAnotherWhileItRunsIsIgnored) {
    StartPlaying();
    m_log.calls.clear();
    CSkinSlider* slider = m_pane->SeekSlider();
    test_support::ScopedFakeClock clock;
    clock.Advance(120);
    // 32768 / 65535 of 8,000 ms is just over 4000, cut to the 4000 expected below.
    slider->SetPos(32768);  // half of 8,000 ms
    Scroll(SB_THUMBPOSITION);
    EXPECT_TRUE(m_pane->IsWaitShown());
    // More than 100 ms pass, so the spacing can't be what refuses the second release; the running
    // seek is.
    clock.Advance(120);
    Scroll(SB_THUMBPOSITION);  // while waiting: ignored
    // The seek thread's notice arrives as a send, taken while waiting for messages.
    EXPECT_TRUE(PumpUntilNoWait(*m_pane)) << "the seek thread never reported";
    EXPECT_EQ(m_log.Count("Seek"), 1);
    EXPECT_EQ(m_log.Count("Seek 4000 1"), 1);
    EXPECT_EQ(m_log.calls.front(), "Pause 1");
    EXPECT_EQ(m_log.calls.back(), "Pause 0");
    EXPECT_TRUE(m_pane->Stream()->IsActive());
    // The flag has to be cleared after the seek, as has the wait; the stream itself stays in use.
    EXPECT_FALSE(m_pane->Stream()->seeking.load());
}

TEST_F(CloudPlayPaneTest, AFailedPieceShowsItsTextAndClosesTheMediumAndTheViewer) {
    StartPlaying();
    auto task = std::make_unique<cloud::CTransferTask>();
    task->status = cloud::s3::S3Status::FailedToConnect;
    // PostOwned takes over the task, so the test must not use the pointer after this.
    ASSERT_TRUE(platform::ui::PostOwned(m_pane->m_hWnd, cloud::WM_TRANSFER_ITEM_DONE, 0, std::move(task)));
    MSG msg;
    // Takes messages for the pane alone. A plain Pump would also dispatch the viewer's close
    // command, and ViewerAskedToClose would then find nothing.
    while (PeekMessageA(&msg, m_pane->m_hWnd, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(m_pane->messages, std::vector<std::string>{
                                    "Could not connect to server, please check your internet connection."});
    EXPECT_EQ(m_pane->Player(), nullptr);
    EXPECT_EQ(m_pane->Stream(), nullptr);
    EXPECT_TRUE(ViewerAskedToClose());
}

TEST_F(CloudPlayPaneTest, AMediumMissingOrIncompleteOnTheCloudIsMarkedSoInTheGrid) {
    using cloud::s3::S3Status;
    // Only the two failures that concern the medium itself mark it in the grid. Refused access and
    // connection trouble show a text but leave it unmarked.
    const struct {
        S3Status status;
        bool marked;
        const char* text;
    } cases[] = {
        {S3Status::InvalidBucketNameTooShort, true, "The media on cloud is missing."},
        {S3Status::ErrorNoSuchKey, true, "The media on cloud is incomplete."},
        {S3Status::ErrorUnknown, false, "All access to this object has been disabled."},
        {S3Status::FailedToConnect, false,
         "Could not connect to server, please check your internet connection."},
        {S3Status::InternalError, false, "Cloud server encountered an connection error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // The same pane serves all cases, so its records are emptied each time. The failure that
        // ends a case leaves the pane without an item, ready for the next start.
        m_pane->messages.clear();
        m_pane->missingMarks.clear();
        StartPlaying();
        auto task = std::make_unique<cloud::CTransferTask>();
        task->status = c.status;
        ASSERT_TRUE(
            platform::ui::PostOwned(m_pane->m_hWnd, cloud::WM_TRANSFER_ITEM_DONE, 0, std::move(task)));
        MSG msg;
        while (PeekMessageA(&msg, m_pane->m_hWnd, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(m_pane->messages, std::vector<std::string>{c.text});
        // The mark is recorded as the number 0, and an unmarked case has to leave the list empty.
        EXPECT_EQ(m_pane->missingMarks, c.marked ? std::vector<size_t>{0} : std::vector<size_t>{});
        EXPECT_EQ(m_pane->Item(), nullptr);
        EXPECT_TRUE(ViewerAskedToClose());
    }
}

}  // namespace
