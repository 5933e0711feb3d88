/*
 * Keeps one process-wide host pointer, with a default ITransferHost standing in while none is
 * installed.
 */
#include "cloud/ui/TransferHost.h"

namespace cloud::ui {

namespace {

ITransferHost*& InstalledHost() {
    static ITransferHost* host = nullptr;
    return host;
}

}  // namespace

ITransferHost& TransferHost() {
    static ITransferHost idle;
    ITransferHost* host = InstalledHost();
    return host ? *host : idle;
}

// Returns the previous host so that a caller can put it back; the pointer is not owned.
ITransferHost* SetTransferHost(ITransferHost* host) {
    ITransferHost* previous = InstalledHost();
    InstalledHost() = host;
    return previous;
}

}  // namespace cloud::ui
