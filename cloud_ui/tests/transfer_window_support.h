// What the transfer window tests share: the English skin on a headless screen with an owner window, the
// texts of the message boxes the windows show, and a host that records what the windows ask of browsing.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cloud/client/S3Storage.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/worker/TransferMessages.h"
#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/TransferHost.h"
#include "cloud_ui/tests/idle_transfers.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace cloud::ui::testing {

struct RecordingHost : ITransferHost {
    std::vector<std::string> calls;
    void PauseThumbLoader(bool pause) override { calls.push_back(pause ? "pause" : "resume"); }
    void CancelThumbDownloads() override { calls.push_back("cancel downloads"); }
    void UpdateGridThumbnail(std::int64_t id, const unsigned char*, std::size_t size) override {
        calls.push_back("thumbnail " + std::to_string(id) + " " + std::to_string(size));
    }
    void SetWebDbDirty(bool dirty) override { calls.push_back(dirty ? "dirty" : "clean"); }
    void CloudLibraryMerged() override { calls.push_back("merged"); }
};

// The account's answers a test sets.
struct RecordingAccount : ITransferAccount {
    int keyMode = 0;
    std::string keyPrefix;
    int AccountKeyMode() override { return keyMode; }
    std::string AccountKeyPrefix() override { return keyPrefix; }
};

// The skin, the owner, the host the test hands its windows and the message boxes of one test.
class TransferWindowScope {
  public:
    TransferWindowScope() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 500),
                       nullptr, 0);
        m_previousBoxes =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT type) {
                boxes.push_back(text);
                icons.push_back(type & MB_ICONMASK);
                return IDOK;
            });
    }
    ~TransferWindowScope() {
        platform::SetMessageBoxHandler(m_previousBoxes);
        owner.DestroyWindow();
        SetSkinFolder("");
    }
    TransferWindowScope(const TransferWindowScope&) = delete;
    TransferWindowScope& operator=(const TransferWindowScope&) = delete;

    // What the test's cloud commands hand their windows: its host, its account and `makeUpload`.
    CloudTransfers Transfers(UploadWorkerMaker makeUpload = MakePlainUploadWorker) {
        return {host, account, std::move(makeUpload)};
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    CWnd owner;
    RecordingHost host;
    RecordingAccount account;
    std::vector<std::string> boxes;
    std::vector<unsigned> icons;

  private:
    platform::MessageBoxHandler m_previousBoxes;
};

// The re-upload job as a test scripts it: records its kind, its entry's id and key mode, then reports its
// end.
class CScriptedReUpload : public CUploadWorker {
  public:
    CScriptedReUpload(bool succeed, std::vector<std::string>* seen)
        : CUploadWorker(kReUploadJob, false), succeed_(succeed), seen_(seen) {}

  protected:
    bool PrepareJob() override { return true; }
    void RunJob() override {
        const CUploadEntry& entry = *Entries().front();
        seen_->push_back("kind " + std::to_string(Kind()) + " id " + std::to_string(entry.media->mediaId) +
                         " mode " + std::to_string(entry.keyMode));
        if (!succeed_) SetErrorText("Cloud server encountered an internal error.");
        PostMessageA(Window(), WM_TRANSFER_PHASE, 0, 0);
        PostMessageA(Window(), WM_TRANSFER_FINISHED, succeed_ ? 1 : 0, 0);
    }

  private:
    bool succeed_;
    std::vector<std::string>* seen_;
};

// The object's bytes as the storage service holds them, or nothing when it cannot be read.
inline std::optional<std::string> FetchObject(const CS3Storage& storage, const std::string& key) {
    s3::S3Status status = s3::S3Status::InternalError;
    std::string body;
    s3::S3Callbacks callbacks;
    callbacks.onComplete = [&status](s3::S3Status result, const s3::S3ErrorInfo*) { status = result; };
    callbacks.receiveData = [&body](size_t count, const char* bytes) {
        body.append(bytes, count);
        return s3::S3Status::OK;
    };
    s3::S3GetObject(storage.AccessFor(key, s3::S3Protocol::Http, s3::S3UriStyle::Path), callbacks, key,
                    nullptr, 0, 0);
    if (status != s3::S3Status::OK) return std::nullopt;
    return body;
}

inline bool ObjectExists(const CS3Storage& storage, const std::string& key) {
    return FetchObject(storage, key).has_value();
}

}  // namespace cloud::ui::testing
