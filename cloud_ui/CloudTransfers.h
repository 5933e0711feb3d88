// What the cloud commands of the browsing side hand to the transfer windows they open: the host of the
// windows, the account's answers and the maker of the upload job's workers. The frame makes one for its
// lifetime; a command that uploads differently (the cloud import) copies it with a maker of its own.
#pragma once

#include <functional>
#include <memory>

#include "cloud_ui/TransferHost.h"

namespace cloud {
class CUploadWorker;
}  // namespace cloud

namespace cloud::ui {

// Makes the worker of an upload job kind (kUploadJob, kReUploadJob); tests make workers of their own.
using UploadWorkerMaker = std::function<std::unique_ptr<CUploadWorker>(int kind)>;

struct CloudTransfers {
    ITransferHost& host;
    ITransferAccount& account;
    UploadWorkerMaker makeUploadWorker;  // never empty
};

}  // namespace cloud::ui
