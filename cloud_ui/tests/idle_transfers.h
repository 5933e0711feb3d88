// What tests and benchmarks without a media grid hand the cloud commands and transfer windows: a host with
// no grid to pause or show and no frame to mark, the account's answers from the account state, and upload
// workers as the program makes them without a library to record into.
#pragma once

#include <memory>

#include "cloud/worker/UploadWorker.h"
#include "cloud_ui/CloudTransfers.h"
#include "cloud_ui/TransferHost.h"

namespace cloud::ui::testing {

inline std::unique_ptr<CUploadWorker> MakePlainUploadWorker(int kind) {
    return std::make_unique<CUploadWorker>(kind, true);
}

struct IdleTransferHost final : ITransferHost {
    void PauseThumbLoader(bool) override {}
    void CancelThumbDownloads() override {}
    void UpdateGridThumbnail(std::int64_t, const unsigned char*, std::size_t) override {}
    void SetWebDbDirty(bool) override {}
    void CloudLibraryMerged() override {}
};

struct IdleTransfers {
    IdleTransferHost host;
    CAccountTransferHost account;
    CloudTransfers transfers{host, account, MakePlainUploadWorker};
};

}  // namespace cloud::ui::testing
