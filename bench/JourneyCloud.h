// The cloud side of the journey benchmark, set up once: s3rver with the two shared buckets and the fake TLS
// account server (its login reply: key prefix "pfx", the emulator's key pair, region "us", 500 MB), the
// storage client and the account server client pointed at them over loopback, and what the program's
// transfer windows need to run modally on the headless screen: the English skin, an owner window, the
// frame's host answered from the account state, and message boxes answered OK and kept (a run that shows
// one failed). Between the steps, the helpers pump the thread's messages as the program's loop does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/client/AccountInfo.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud/tests/FakeAccountServer.h"
#include "cloud/tests/S3rverProcess.h"
#include "cloud_ui/TransferHost.h"
#include "cloud_ui/tests/idle_transfers.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace bench_cloud {

inline constexpr const char* kBucketUs = "journey-us";
inline constexpr const char* kBucketEu = "journey-eu";
inline constexpr const char* kLoginReply = "0 1 42 pfx S3RVER S3RVER us 500";

// Dispatches the thread's messages until `done` holds, sleeping a tenth of a millisecond when none wait;
// false after a minute.
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            any = true;
        }
        if (!any) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

class CloudServices {
  public:
    explicit CloudServices(const std::string& folder)
        : storage_({"--configure-bucket", kBucketUs, "--configure-bucket", kBucketEu}) {
        if (!storage_.Started() || !account_.Started()) return;
        account_.SetReply("login_do.php", kLoginReply);
        const std::string host = storage_.EndpointHost();
        cloud::s3::SetEndpointHosts({host, host, host, host});
        cloud::SetSecureTransfer(false);
        cloud::CS3Storage::SetSharedBucketNames(kBucketUs, kBucketEu);
        client_ = std::make_unique<cloud::testing::FakeAccountServerSetup>(account_, folder);
        storage = cloud::CS3Storage::Acquire();
        ready_ = storage->EnsureInitialized() == 0;
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 800),
                       nullptr, 0);
        previousBoxes_ = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text ? text : "");
            return IDOK;
        });
    }
    ~CloudServices() {
        if (!storage) return;
        platform::SetMessageBoxHandler(previousBoxes_);
        owner.DestroyWindow();
        SetSkinFolder("");
        cloud::CS3Storage::Release();
        cloud::s3::ResetEndpointHosts();
        cloud::SetSecureTransfer(true);
    }
    CloudServices(const CloudServices&) = delete;
    CloudServices& operator=(const CloudServices&) = delete;

    bool Ready() const { return ready_; }
    cloud::testing::FakeAccountServer& Account() { return account_; }
    const cloud::testing::S3rverProcess& Storage() const { return storage_; }

    test_support::ScopedFixedPitchScreen screen{1280, 800};
    cloud::AccountInfoHold accountState;
    cloud::CS3Storage* storage = nullptr;
    CWnd owner;
    // The texts of the message boxes shown so far.
    std::vector<std::string> boxes;
    // The transfer windows' host (no grid) and the account's answers from the account state.
    cloud::ui::testing::IdleTransferHost transferHost;
    cloud::ui::CAccountTransferHost transferAccount;

  private:
    cloud::testing::S3rverProcess storage_;
    cloud::testing::FakeAccountServer account_;
    std::unique_ptr<cloud::testing::FakeAccountServerSetup> client_;
    platform::MessageBoxHandler previousBoxes_;
    bool ready_ = false;
};

}  // namespace bench_cloud
