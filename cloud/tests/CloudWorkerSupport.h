// What the worker tests share: s3rver with the two buckets the storage client names, the client set up for
// them, and a window on the test thread that keeps every transfer message and adopts the tasks it receives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/S3rverProcess.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud/worker/TransferTask.h"
#include "platform/ui/Messaging.h"
#include "platform/ui/WinUser.h"
#include "tests/support/Commands.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"

namespace cloud::testing {

struct Received {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::unique_ptr<CTransferTask> task;  // adopted from WM_TRANSFER_ITEM_DONE
};

// Messages of the receiving window, in arrival order (the test thread only).
inline std::vector<Received>& ReceivedMessages() {
    static std::vector<Received> received;
    return received;
}

inline LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_TRANSFER_PROGRESS && message <= WM_DOWNLOAD_STARTED) {
        Received received{message, wParam, lParam, nullptr};
        if (message == WM_TRANSFER_ITEM_DONE && lParam)
            received.task = platform::ui::AdoptPayload<CTransferTask>(lParam);
        ReceivedMessages().push_back(std::move(received));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline HWND MakeReceiver() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "CloudTransferReceiver";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "CloudTransferReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

// Dispatches the thread's messages until `done` holds or the time is up; whether it held.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(60)) {
    return test_support::PumpUntil(done, limit);
}

inline size_t CountOf(UINT message) {
    size_t n = 0;
    for (const Received& r : ReceivedMessages())
        if (r.message == message) ++n;
    return n;
}

// Puts `body` as `key` over HTTP with a plain request of the storage layer.
inline s3::S3Status PutObjectBytes(const CS3Storage& storage, const std::string& key, const std::string& body,
                                   const s3::S3PutOptions* options = nullptr) {
    s3::S3Status status = s3::S3Status::InternalError;
    s3::S3Callbacks callbacks;
    callbacks.onComplete = [&status](s3::S3Status result, const s3::S3ErrorInfo*) { status = result; };
    size_t sent = 0;
    callbacks.supplyData = [&](size_t size, char* buffer) -> int64_t {
        const size_t count = std::min(size, body.size() - sent);
        std::copy_n(body.data() + sent, count, buffer);
        sent += count;
        return static_cast<int64_t>(count);
    };
    s3::S3PutObject(storage.AccessFor(key, s3::S3Protocol::Http, s3::S3UriStyle::Path), callbacks, key,
                    body.size(), options);
    return status;
}

inline constexpr const char* kS3rverSharedBucket = "shared-us";
inline constexpr const char* kS3rverOwnBucket = "own-bucket";

// Acquires the storage client (into `storage`), points it at s3rver over HTTP and makes its shared and own
// buckets there. For fixtures of other modules too; DisconnectStorage undoes it.
inline void ConnectStorageToS3rver(const S3rverProcess& server, CS3Storage*& storage) {
    const std::string host = server.EndpointHost();
    s3::SetEndpointHosts({host, host, host, host});
    SetSecureTransfer(false);
    CS3Storage::SetSharedBucketNames(kS3rverSharedBucket, "shared-eu");
    storage = CS3Storage::Acquire();
    ASSERT_EQ(storage->EnsureInitialized(), 0);
    storage->SetLocation("us");
    storage->SetKeyPair(S3rverProcess::kAccessKeyId, S3rverProcess::kSecretAccessKey, true);
    storage->SetKeyPair(S3rverProcess::kAccessKeyId, S3rverProcess::kSecretAccessKey, false);
    ASSERT_EQ(storage->SetBucketName(kS3rverOwnBucket), 1);
    for (const char* bucket : {kS3rverSharedBucket, kS3rverOwnBucket}) {
        std::string finalName;
        ASSERT_EQ(storage->CreateBucket(bucket, &finalName, nullptr), s3::S3Status::OK) << bucket;
    }
}

inline void DisconnectStorage() {
    CS3Storage::Release();
    s3::ResetEndpointHosts();
    SetSecureTransfer(true);
}

// s3rver with the shared bucket and the own bucket, the storage client pointing at them over HTTP.
class CloudOnS3rver : public ::testing::Test {
  protected:
    static constexpr const char* kShared = kS3rverSharedBucket;
    static constexpr const char* kOwn = kS3rverOwnBucket;

    void SetUp() override {
        if (!server_.Started()) VISTRELLE_FAIL_MISSING(server_.Error());
        ConnectStorageToS3rver(server_, storage_);
        if (HasFatalFailure()) return;
        ReceivedMessages().clear();
        window_ = MakeReceiver();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        ReceivedMessages().clear();
        DisconnectStorage();
    }

    // Puts `body` as `key` with a plain request (the worker's PUT is tested on its own).
    s3::S3Status PutObject(const std::string& key, const std::string& body) {
        return PutObjectBytes(*storage_, key, body);
    }

    // The keys s3rver holds in the bucket, sorted (read with curl, apart from the code under test).
    std::vector<std::string> ListKeys(const std::string& bucket) const {
        const std::string listing =
            test_support::CommandOutput("curl -s 'http://127.0.0.1:" + std::to_string(server_.Port()) + "/" +
                                        bucket + "/?max-keys=1000'");
        std::vector<std::string> keys;
        const std::regex key("<Key>([^<]*)</Key>");
        for (auto it = std::sregex_iterator(listing.begin(), listing.end(), key);
             it != std::sregex_iterator(); ++it)
            keys.push_back((*it)[1]);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    static std::string Pattern(size_t size, unsigned seed) {
        std::string bytes(size, '\0');
        uint32_t state = seed * 2654435761u + 1;
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 23);
        }
        return bytes;
    }

    S3rverProcess server_;
    CS3Storage* storage_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace cloud::testing
