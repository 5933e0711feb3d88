// On-screen check of the play pane under a real X display (xvfb-run): a 10-second clip that ffmpeg makes is
// imported into a library and played in the pane with the silent sound device. xdotool presses the pane's
// buttons and clicks the seek slider; screenshots (`import -window root`, kept in the build folder as
// screen/play_*.png) of the video at about 2 s, after a seek, after a step and after stop show the frames
// ffmpeg grabs at the player's positions (PSNR), and the thumbnail-from-frame button rewrites the medium's
// row (read back with the sqlite3 CLI).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/items/MediaObjectMaker.h"
#include "platform/ui/Backend.h"
#include "playback/VideoItem.h"
#include "playback/VideoPlayer.h"
#include "playback/tests/blob_text_bytes.h"
#include "playback/ui/PlayPane.h"
#include "shell/app/LibraryMode.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::PumpFor;
using test_support::Quote;

constexpr int kLeft = 200, kTop = 150, kWidth = 640, kHeight = 400;

// The frame's part, which the screen check does not look at.
struct QuietPlayPaneHost : IPlayPaneHost {
    void EnableSizeSlider(BOOL) override {}
    void UpdateStatusText(const CMedia*, int) override {}
    void SizeViewerToVideo(int) override {}
    void UpdateShownThumbnail(std::int64_t, const BYTE*, int) override {}
    void MarkViewedMediaMissing() override {}
    void ForwardMediaCommand(UINT) override {}
    void PauseGridThumbLoading(BOOL) override {}
};
QuietPlayPaneHost gQuietHost;

// The pane over the test's library, its players on the silent sound device.
class ScreenPlayPane : public CPlayPane {
  public:
    ScreenPlayPane(MediaDb& db, std::string ini) : CPlayPane(gQuietHost, std::move(ini)), m_db(db) {}

  protected:
    std::unique_ptr<CFramePlayer> MakePlayer(PlayerKind kind) override {
        auto player = CPlayPane::MakePlayer(kind);
        if (auto* ffmpeg = dynamic_cast<CVideoPlayer*>(player.get())) ffmpeg->UseSilentSound(true);
        return player;
    }
    CMediaTable* MediaTable() override {
        return dynamic_cast<CMediaTable*>(m_db.GetTable("Tbl_Media", FALSE));
    }

  private:
    MediaDb& m_db;
};

bool RunOk(const std::string& command) {
    return test_support::RunCommand(command).Ok();
}

void ClickAt(int x, int y) {
    ASSERT_TRUE(RunOk("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
}

// PSNR (dB) of two pictures by ImageMagick's compare; 0 when it could not compare them.
double Psnr(const std::string& a, const std::string& b) {
    const auto result =
        test_support::RunMagick("compare", "-metric PSNR " + Quote(a) + " " + Quote(b) + " null:");
    // compare writes the metric on stderr; "inf" for identical pictures.
    const std::string text = result.errors;
    if (text.rfind("inf", 0) == 0) return 99;
    return std::atof(text.c_str());
}

class PlayPaneScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveProgram("ffmpeg") || !test_support::HaveProgram("sqlite3") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool, ffmpeg, sqlite3 and ImageMagick");
        ASSERT_TRUE(platform::ui::StartDisplayBackend());
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        SetCloudLibraryShown(false);
        m_clip = m_dir.Path() + "/" + m_clipName;
        ASSERT_TRUE(RunOk("ffmpeg -v error -nostdin " + m_clipArguments + " " + Quote(m_clip)));
        m_library = m_dir.Path() + "/library";
        std::filesystem::create_directories(m_library);
        ASSERT_TRUE(m_db.Open(m_library.c_str()));
        m_db.BeginTransaction(nullptr, FALSE);
        auto imported = m_db.ImportMediaFile(m_clip.c_str(), MediaObjectMaker(MakeVideoItem));
        m_db.EndTransaction(nullptr, FALSE, FALSE);
        ASSERT_TRUE(imported);
        m_mediaId = imported->mediaId;
        std::filesystem::create_directories(VISTRELLE_SCREEN_ARTEFACT_DIR);
    }
    void TearDown() override {
        m_pane.reset();
        m_frame.DestroyWindow();
        test_support::RoundTripToDisplay();
        m_db.Close();
        SetSkinFolder("");
    }

    void ShowPane() {
        ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), "Play pane", WS_POPUP | WS_VISIBLE,
                                     CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), nullptr, 0));
        m_pane = std::make_unique<ScreenPlayPane>(m_db, m_dir.Path() + "/Option.ini");
        ASSERT_TRUE(m_pane->Create(&m_frame, CRect(0, 0, kWidth, kHeight)));
        // Drawn and mapped where clicks reach it.
        ASSERT_TRUE(test_support::RoundTripToDisplay());
    }
    CPoint ButtonCentre(UINT id) {
        CRect r;
        m_pane->Button(id)->GetWindowRect(&r);
        return r.CenterPoint();
    }
    CFramePlayer& Player() { return *m_pane->Player(); }
    // The deadline only ends a test that hangs: a busy machine decodes slowly.
    static bool PumpUntil(const std::function<bool()>& done, int seconds = 120) {
        return test_support::PumpUntil(done, seconds);
    }

    // The video window's picture on the screen now, as a PNG; and ffmpeg's frame at ms of that size.
    std::string ShotOfPicture(const std::string& name) {
        platform::ui::FlushDisplay();
        const std::string screen =
            std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/play_" + name + "_screen.png";
        const std::string picture = std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/play_" + name + ".png";
        EXPECT_TRUE(test_support::RunMagick("import", "-window root " + Quote(screen)).Ok());
        RECT inside{0, 0, 0, 0};
        Player().Paint(&inside, true);
        CRect client;
        m_pane->VideoWindow().GetClientRect(&client);
        CPoint origin(0, 0);
        m_pane->VideoWindow().ClientToScreen(&origin);
        const int w = inside.right - inside.left, h = inside.bottom - inside.top;
        m_pictureSize = CSize(w, h);
        const int x = origin.x + (client.Width() - w) / 2, y = origin.y + (client.Height() - h) / 2;
        EXPECT_TRUE(test_support::RunMagick("convert", Quote(screen) + " -crop " + std::to_string(w) + "x" +
                                                           std::to_string(h) + "+" + std::to_string(x) + "+" +
                                                           std::to_string(y) + " +repage " + Quote(picture))
                        .Ok());
        return picture;
    }
    std::string FfmpegFrame(int ms) {
        const std::string out = m_dir.Path() + "/ffmpeg_" + std::to_string(ms) + ".png";
        // A seek on the input lands on a key frame; an exact one decodes from the start.
        const std::string at = "-ss " + std::to_string(ms / 1000.0);
        EXPECT_TRUE(RunOk("ffmpeg -v error -nostdin -y " + (m_exactSeek ? "" : at) + " -i " + Quote(m_clip) +
                          " " + (m_exactSeek ? at : "") +
                          " -frames:v 1 -vf scale=" + std::to_string(m_pictureSize.cx) + ":" +
                          std::to_string(m_pictureSize.cy) + " " + Quote(out)));
        return out;
    }
    // The screen's picture is ffmpeg's frame at the player's position: close to it, and closer than to the
    // frames before and after it (the player's scaling to the window differs from ffmpeg's, which keeps
    // the PSNR of the right frame near 25 dB and of its neighbours near 17 dB).
    // The picture is read once the pane has drawn it: the screen is shot (the pane's messages pumped between
    // shots) until it shows ffmpeg's frame, with a deadline that only ends a test that hangs.
    double ExpectScreenShowsPosition(const std::string& name) {
        const int position = Player().GetPosition();
        SCOPED_TRACE(name + " at " + std::to_string(position) + " ms");
        test_support::DispatchQueued();
        std::string shot = ShotOfPicture(name);
        const std::string frame = FfmpegFrame(position);
        double right = Psnr(shot, frame);
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             right <= 22.0 && std::chrono::steady_clock::now() < deadline; right = Psnr(shot, frame)) {
            PumpFor(50);
            shot = ShotOfPicture(name);
        }
        EXPECT_GT(right, 22.0);
        if (position >= 40) {
            EXPECT_GT(right, Psnr(shot, FfmpegFrame(position - 40)) + 3.0);
        }
        EXPECT_GT(right, Psnr(shot, FfmpegFrame(position + 40)) + 3.0);
        return right;
    }
    std::string Sql(const std::string& file, const std::string& query) {
        return test_support::CommandOutput("sqlite3 " + Quote(m_library + "/" + file) + " " + Quote(query));
    }

    test_support::TempDir m_dir{"playscreen"};
    std::string m_clipName = "clip.mp4";
    std::string m_clipArguments =
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100:"
        "duration=10 -ac 2 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac";
    bool m_exactSeek = false;  // ffmpeg's reference frames decoded from the start of the clip
    std::string m_clip;
    std::string m_library;
    MediaDb m_db;
    std::int64_t m_mediaId = 0;
    CWnd m_frame;
    std::unique_ptr<ScreenPlayPane> m_pane;
    CSize m_pictureSize{320, 240};
};

TEST_F(PlayPaneScreen, PlaysPausesSeeksStepsStopsAndMakesTheThumbnailFromTheFrame) {
    ShowPane();
    ASSERT_TRUE(m_pane->OpenMedia(m_mediaId, nullptr));
    EXPECT_EQ(m_pane->Kind(), PlayerKind::FFmpeg);
    EXPECT_EQ(m_pane->DurationMs(), 10000u);
    ASSERT_TRUE(PumpUntil([&] { return Player().GetPosition() >= 2000; }));

    // Pause with the play/pause button at about 2 s.
    const CPoint play = ButtonCentre(CPlayPane::kPlayButton);
    ClickAt(play.x, play.y);
    ASSERT_TRUE(PumpUntil([&] { return m_pane->Button(CPlayPane::kPlayButton)->IsChecked(); }));
    const int paused = Player().GetPosition();
    EXPECT_GE(paused, 2000);
    EXPECT_LT(paused, 4000);
    ExpectScreenShowsPosition("2s");
    // The pane's messages were pumped while the picture was read: the position did not move on.
    EXPECT_EQ(Player().GetPosition(), paused) << "a paused player stands still";
    EXPECT_EQ(m_pane->TimeDisplay().Text().substr(0, 6), "00:00:");

    // A click at three quarters of the seek slider seeks there and plays on; paused again for the picture.
    CRect track;
    m_pane->SeekSlider()->GetWindowRect(&track);
    ClickAt(track.left + track.Width() * 3 / 4, track.top + track.Height() / 2);
    ASSERT_TRUE(PumpUntil([&] { return Player().GetPosition() >= 7000; }));
    ClickAt(play.x, play.y);
    ASSERT_TRUE(PumpUntil([&] { return m_pane->Button(CPlayPane::kPlayButton)->IsChecked(); }));
    EXPECT_LT(Player().GetPosition(), 9500);
    ExpectScreenShowsPosition("seek");

    // One step forward: one frame later.
    const int before = Player().GetPosition();
    Player().StepForward();
    EXPECT_EQ(Player().GetPosition(), before + 40);
    ExpectScreenShowsPosition("step");

    // The frame becomes the medium's thumbnail: the row's large thumbnail is that picture.
    const std::string thumbId =
        Sql("mmdb", "select thumb_id from Tbl_Media where media_id=" + std::to_string(m_mediaId) + ";");
    const std::string query = "select hex(big_thumbnail) from Tbl_Thumb where Thumb_id=" + thumbId + ";";
    const std::string oldThumbnail = Sql("thumbdb", query);
    const CPoint thumb = ButtonCentre(CPlayPane::kThumbnailFromFrame);
    ClickAt(thumb.x, thumb.y);
    ASSERT_TRUE(PumpUntil([&] { return Sql("thumbdb", query) != oldThumbnail; }));
    const std::string hex = Sql("thumbdb", query);
    const std::vector<unsigned char> jpeg = playpane_test::DecodedBlobText(hex);
    const std::string thumbFile = std::string(VISTRELLE_SCREEN_ARTEFACT_DIR) + "/play_thumbnail.jpg";
    std::ofstream(thumbFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    m_pictureSize = CSize(320, 240);
    const int shown = Player().GetPosition();
    const double thumbnailPsnr = Psnr(thumbFile, FfmpegFrame(shown));
    EXPECT_GT(thumbnailPsnr, 22.0);
    EXPECT_GT(thumbnailPsnr, Psnr(thumbFile, FfmpegFrame(shown + 40)) + 3.0);
    EXPECT_EQ(test_support::RunMagick("identify", "-format '%w %h' " + Quote(thumbFile)).output, "320 240");

    // Stop: back to the start, the button offers to play, and play starts from the beginning.
    const CPoint stop = ButtonCentre(CPlayPane::kStopButton);
    ClickAt(stop.x, stop.y);
    ASSERT_TRUE(PumpUntil([&] { return Player().GetPosition() == 0; }));
    EXPECT_TRUE(m_pane->Button(CPlayPane::kPlayButton)->IsChecked());
    EXPECT_EQ(m_pane->SeekSlider()->Position(), 0);
    ClickAt(play.x, play.y);
    ASSERT_TRUE(PumpUntil([&] { return Player().GetPosition() >= 500; }));
    ClickAt(play.x, play.y);
    ASSERT_TRUE(PumpUntil([&] { return m_pane->Button(CPlayPane::kPlayButton)->IsChecked(); }));
    EXPECT_LT(Player().GetPosition(), 2000);
    ExpectScreenShowsPosition("after_stop");
}

// A 1920x1080 H.264 transport stream plays in the pane through the system's own decoder: the picture on the
// screen after a pause is the stream's at the player's position, and every picture shown came out of that
// decoder.
class PlayPaneTransportScreen : public PlayPaneScreen {
  protected:
    PlayPaneTransportScreen() {
        m_clipName = "clip.ts";
        m_clipArguments =
            "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=6 -f lavfi -i "
            "sine=frequency=440:sample_rate=44100:duration=6 -ac 2 -c:v libx264 -preset veryfast "
            "-x264-params cabac=0:bframes=2:keyint=25 -pix_fmt yuv420p -c:a aac";
        m_exactSeek = true;
    }
};

TEST_F(PlayPaneTransportScreen, FullHdTransportStreamPlaysThroughTheOwnDecoder) {
    ShowPane();
    ASSERT_TRUE(m_pane->OpenMedia(m_mediaId, nullptr));
    EXPECT_EQ(m_pane->Kind(), PlayerKind::FFmpeg);
    ASSERT_TRUE(PumpUntil([&] { return Player().GetPosition() >= 1500; }));
    const CPoint play = ButtonCentre(CPlayPane::kPlayButton);
    ClickAt(play.x, play.y);
    ASSERT_TRUE(PumpUntil([&] { return m_pane->Button(CPlayPane::kPlayButton)->IsChecked(); }));
    ExpectScreenShowsPosition("ts_1080p");
    const auto* player = dynamic_cast<CVideoPlayer*>(&Player());
    ASSERT_TRUE(player);
    const PlaybackStats stats = player->Stats();
    EXPECT_GT(stats.ownDecoderPictures, 30);
    EXPECT_GE(stats.ownDecoderPictures, stats.framesShown);
}

}  // namespace
