// The cloud side of the program's on-screen journeys: the fake TLS account server and s3rver running with
// the program's settings pointing at them (host.config and storage.config in its settings folder, plain HTTP
// storage in Main.ini), the login window driven with xdotool, and the storage read back: the objects s3rver
// holds and the cloud library the program downloaded.
//
//     app_test::CloudServers servers;                       // ASSERT_EQ(servers.Error(), "")
//     servers.PointProgramAt(dir);
//     auto program = app_test::StartProgramOnScreen(dir, 1280, 800, app_test::kCloudMainIni);
//     const std::string frame = app_test::WaitForMainFrame(*program);
//     ASSERT_EQ(app_test::LogInOnScreen(*program, frame, "me@example.com", "secret"), "");
#pragma once

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "cloud/tests/FakeAccountServer.h"
#include "cloud/tests/S3rverProcess.h"

namespace app_test {

// The shared buckets the program's storage.config names; the login reply's account (key prefix "pfx", the
// emulator's key pair, region "us", a quota of 500 MB) keeps every object in the US one.
inline constexpr const char* kJourneyBucketUs = "journey-us";
inline constexpr const char* kJourneyBucketEu = "journey-eu";
inline constexpr const char* kJourneyLoginReply = "0 1 42 pfx S3RVER S3RVER us 500";
inline constexpr const char* kJourneyKeyPrefix = "pfx";
// Storage over plain HTTP: the emulator speaks no TLS.
inline constexpr const char* kCloudMainIni = "[Main]\nS3HTTPS=0\n";
// The login window's title, and the frame's account button (title bar, 1280-wide design).
inline constexpr const char* kLoginWindowTitle = "Sign in to Vistrelle Cloud";
inline constexpr int kAccountButtonX = 1082, kAccountButtonY = 12;

class CloudServers {
  public:
    CloudServers()
        : storage_({"--configure-bucket", kJourneyBucketUs, "--configure-bucket", kJourneyBucketEu}) {
        if (account_.Started()) account_.SetReply("login_do.php", kJourneyLoginReply);
    }

    // Empty once both servers answer.
    std::string Error() const {
        if (!account_.Started()) return account_.Error();
        if (!storage_.Started()) return storage_.Error();
        return {};
    }
    cloud::testing::FakeAccountServer& Account() { return account_; }
    const cloud::testing::S3rverProcess& Storage() const { return storage_; }

    // host.config (the account server and its pin) and storage.config (the emulator's endpoint for every
    // region and the shared buckets) in the settings folder of the program home below dir (the layout of
    // StartProgramOnScreen); start the program with kCloudMainIni too.
    void PointProgramAt(const std::filesystem::path& dir) const {
        const std::filesystem::path settings = dir / "home/config/Vistrelle";
        std::filesystem::create_directories(settings);
        std::ofstream(settings / "host.config")
            << cloud::testing::HostConfigText(account_.Port(), account_.Pin());
        const std::string host = storage_.EndpointHost();
        std::ofstream(settings / "storage.config")
            << "[storage]\nhostue=" << host << "\nhostuw=" << host << "\nhosteu=" << host
            << "\nhostai=" << host << "\nsharedus=" << kJourneyBucketUs << "\nsharedeu=" << kJourneyBucketEu
            << "\n";
    }

    // The keys of the objects the emulator holds in a bucket, sorted.
    std::vector<std::string> Objects(const std::string& bucket = kJourneyBucketUs) const {
        static const std::string kSuffix = "._S3rver_object";
        const std::filesystem::path root = storage_.DataFolder() / bucket;
        std::vector<std::string> keys;
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            const std::string relative = std::filesystem::relative(it->path(), root).string();
            if (relative.size() > kSuffix.size() &&
                relative.compare(relative.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
                keys.push_back(relative.substr(0, relative.size() - kSuffix.size()));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The file holding an object's bytes.
    std::filesystem::path ObjectFile(const std::string& key,
                                     const std::string& bucket = kJourneyBucketUs) const {
        return storage_.DataFolder() / bucket / (key + "._S3rver_object");
    }

  private:
    cloud::testing::FakeAccountServer account_;
    cloud::testing::S3rverProcess storage_;
};

// A program home below dir whose local library holds the sample photos, `tagged` of them under the tag
// `tag`: a first start makes the library, the tag goes in while the program is not running. Empty when
// done, else what failed.
inline std::string MakeLibraryWithTag(const std::filesystem::path& dir, const std::string& tag, int tagged) {
    {
        auto program = StartProgramOnScreen(dir, 1280, 800);
        if (WaitForMainFrame(*program).empty()) return "no main frame on the display";
        if (kill(program->Pid(), SIGTERM) != 0 || program->Wait(std::chrono::seconds(30)) != 0)
            return "the first start did not end cleanly";
    }
    const std::string library = test_support::Quote(dir / "home/home/Vistrelle.dirs/.lib/mmdb");
    const test_support::CommandResult made = test_support::RunCommand(
        "sqlite3 " + library + " " +
        test_support::Quote(
            "create table if not exists Tbl_EventMedia(id integer, media_id integer, unique "
            "(id,media_id) on conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position "
            "integer default 0,status integer default 0);"
            "insert into Tbl_Event(id,name,position) values(1," +
            test_support::Quote(tag) +
            ",1);"
            "insert into Tbl_EventMedia(id,media_id) select 1,media_id from Tbl_Media order by media_id "
            "limit " +
            std::to_string(tagged) + ";"));
    if (!made.Ok()) return "sqlite3: " + made.errors;
    const std::string count = OutputOf("sqlite3 " + library + " 'select count(*) from Tbl_EventMedia;'");
    return count == std::to_string(tagged) ? "" : "the library has too few photos: " + count;
}

// The program's local copy of the cloud library below dir (the layout of StartProgramOnScreen).
inline std::filesystem::path CloudLibraryFile(const std::filesystem::path& dir) {
    return dir / "home/home/Vistrelle.dirs/.lib/webdb";
}

// Clicks the frame's account button and waits for the login window; its window id, or empty.
inline std::string OpenLoginWindow(Child& program, const std::string& frameWindow) {
    const WindowGeometry frame = GeometryOf(frameWindow);
    if (std::system(("xdotool mousemove " + std::to_string(frame.x + kAccountButtonX) + " " +
                     std::to_string(frame.y + kAccountButtonY) + " click 1")
                        .c_str()) != 0)
        return {};
    return WaitForWindow(program, kLoginWindowTitle);
}

// Types the e-mail and password into the login window's boxes and, with `signIn`, clicks its sign-in button.
// `shot`, when given, is a screenshot of the filled window. False when xdotool failed or the window never
// showed painted.
inline bool FillLoginWindow(const std::string& loginWindow, const std::string& email,
                            const std::string& password, bool signIn, const std::string& shot = {}) {
    const std::string painted = shot.empty() ? (std::filesystem::temp_directory_path() /
                                                ("vistrelle-login-" + std::to_string(getpid()) + ".png"))
                                                   .string()
                                             : shot + ".painted.png";
    const bool shown = WaitForWindowPainted(painted, loginWindow);
    if (shot.empty()) std::filesystem::remove(painted);
    if (!shown) return false;
    const WindowGeometry window = GeometryOf(loginWindow);
    const auto at = [&](int x, int y) {
        return std::to_string(window.x + x) + " " + std::to_string(window.y + y);
    };
    // The boxes of the login skin: e-mail at (30, 99), password at (30, 153); sign-in at (236, 242) 100x30.
    // The program takes each click before the keys that follow it.
    const std::string typing = "xdotool mousemove " + at(150, 107) + " click 1 type --delay 60 " +
                               test_support::Quote(email) + " && xdotool mousemove " + at(150, 161) +
                               " click 1 type --delay 60 " + test_support::Quote(password);
    const auto type = [&] { return std::system(typing.c_str()) == 0; };
    // With a screenshot: taken once the password's box shows what was typed.
    if (shot.empty() ? !type() : !ActAndWaitForChange(shot, window.x + 30, window.y + 153, 240, 20, type))
        return false;
    return !signIn || std::system(("xdotool mousemove " + at(286, 257) + " click 1").c_str()) == 0;
}

// Logs in through the frame's account button: the login window opens, the e-mail and password are typed and
// sign-in clicked; done when the window has gone. Empty when it went, else what failed.
inline std::string LogInOnScreen(Child& program, const std::string& frameWindow, const std::string& email,
                                 const std::string& password, const std::string& shot = {}) {
    const std::string login = OpenLoginWindow(program, frameWindow);
    if (login.empty()) return "no login window";
    if (!FillLoginWindow(login, email, password, true, shot))
        return "xdotool could not fill the login window";
    if (!WaitForWindowGone(kLoginWindowTitle)) return "the login window stayed";
    return program.Running() ? "" : "the program ended";
}

}  // namespace app_test
