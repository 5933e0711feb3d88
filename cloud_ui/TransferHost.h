// What the transfer progress windows ask of the browsing side: the media grid's thumbnail loader paused
// while a worker runs, its pending cloud thumbnail downloads dropped after a delete, a cloud medium's new
// thumbnail shown, and the frame told that the cloud library database has changed. The windows stand below
// browse and cannot name it: each window receives the host at construction. The account's questions of the
// commands that open the windows are a host of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cloud::ui {

class ITransferHost {
  public:
    virtual ~ITransferHost() = default;
    // Pause(1) / Pause(0) of the current media grid's thumbnail loader.
    virtual void PauseThumbLoader(bool pause) = 0;
    // The grid's pending thumbnail downloads (the loader's queue and the web thumbnail cache's requests).
    virtual void CancelThumbDownloads() = 0;
    // The grid shows the medium's new thumbnail (when the grid is shown and holds the medium).
    virtual void UpdateGridThumbnail(std::int64_t mediaId, const unsigned char* data, std::size_t size) = 0;
    // The frame's pending cloud library upload flag.
    virtual void SetWebDbDirty(bool dirty) = 0;
    // The cloud library took changes another program wrote: what the lists hold of it must be read again.
    virtual void CloudLibraryMerged() = 0;
};

// The logged-in account's key prefix and key mode, which the cloud commands hand to their windows.
class ITransferAccount {
  public:
    virtual ~ITransferAccount() = default;
    virtual std::string AccountKeyPrefix() = 0;
    virtual int AccountKeyMode() = 0;
};

// The account questions answered from the account state ("" and 0 without an account).
class CAccountTransferHost : public ITransferAccount {
  public:
    std::string AccountKeyPrefix() override;
    int AccountKeyMode() override;
};

// Pauses the host's thumbnail loader for its lifetime.
class ThumbLoaderPause {
  public:
    explicit ThumbLoaderPause(ITransferHost& host) : m_host(host) { m_host.PauseThumbLoader(true); }
    ~ThumbLoaderPause() { m_host.PauseThumbLoader(false); }
    ThumbLoaderPause(const ThumbLoaderPause&) = delete;
    ThumbLoaderPause& operator=(const ThumbLoaderPause&) = delete;

  private:
    ITransferHost& m_host;
};

}  // namespace cloud::ui
