// What the transfer progress windows ask of the browsing side: the media grid's thumbnail loader paused
// while a worker runs, its pending cloud thumbnail downloads dropped after a delete, a cloud medium's new
// thumbnail shown, and the frame told that the cloud library database has changed. The windows stand below
// browse and cannot name it; the browsing side installs its host, and without one every request does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cloud::ui {

class ITransferHost {
  public:
    virtual ~ITransferHost() = default;
    // Pause(1) / Pause(0) of the current media grid's thumbnail loader.
    virtual void PauseThumbLoader(bool /*pause*/) {}
    // The grid's pending thumbnail downloads (the loader's queue and the web thumbnail cache's requests).
    virtual void CancelThumbDownloads() {}
    // The grid shows the medium's new thumbnail (when the grid is shown and holds the medium).
    virtual void UpdateGridThumbnail(std::int64_t /*mediaId*/, const unsigned char* /*data*/,
                                     std::size_t /*size*/) {}
    // The frame's pending cloud library upload flag.
    virtual void SetWebDbDirty(bool /*dirty*/) {}
    // The cloud library took changes another program wrote: what the lists hold of it must be read again.
    virtual void CloudLibraryMerged() {}
    // The logged-in account's key prefix and key mode (the account state answers; "" and 0 without one).
    virtual std::string AccountKeyPrefix() { return {}; }
    virtual int AccountKeyMode() { return 0; }
};

// A host that answers the account questions from the account state (the frame's host adds the grid's side).
class CAccountTransferHost : public ITransferHost {
  public:
    std::string AccountKeyPrefix() override;
    int AccountKeyMode() override;
};

// The installed host, or one that does nothing.
ITransferHost& TransferHost();
// Installs the host (null: none); returns the previous one. The caller keeps it alive while installed.
ITransferHost* SetTransferHost(ITransferHost* host);

// Installs a host for its lifetime and puts the previous one back after it.
class ScopedTransferHost {
  public:
    explicit ScopedTransferHost(ITransferHost* host) : m_previous(SetTransferHost(host)) {}
    ~ScopedTransferHost() { SetTransferHost(m_previous); }
    ScopedTransferHost(const ScopedTransferHost&) = delete;
    ScopedTransferHost& operator=(const ScopedTransferHost&) = delete;

  private:
    ITransferHost* m_previous;
};

// Pauses the thumbnail loader for its lifetime.
class ThumbLoaderPause {
  public:
    ThumbLoaderPause() { TransferHost().PauseThumbLoader(true); }
    ~ThumbLoaderPause() { TransferHost().PauseThumbLoader(false); }
    ThumbLoaderPause(const ThumbLoaderPause&) = delete;
    ThumbLoaderPause& operator=(const ThumbLoaderPause&) = delete;
};

}  // namespace cloud::ui
