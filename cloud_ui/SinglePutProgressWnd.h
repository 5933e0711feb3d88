// The two windows that put one object and cannot be cancelled: a cloud video's new thumbnail, and the
// cloud library database packed and written under "m/" and the account's key prefix (merged onto a version
// another program wrote meanwhile). Both show kilobytes without a rate; the library window clears the
// frame's pending cloud library update when its write succeeds and tells the user of changes not kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloud_ui/TransferProgressWnd.h"
#include "cloud_ui/TransferRate.h"

namespace cloud::ui {

// What the two kinds share: the worker of their one PUT, the kilobyte progress and the end.
class CSinglePutProgressWnd : public CTransferProgressWnd {
  protected:
    using CTransferProgressWnd::CTransferProgressWnd;
    // Starts the one PUT (the task's size is the total); false when it could not start (told).
    bool StartPut(std::unique_ptr<CTransferTask> task);
    // Starts the cloud library's write (about `size` bytes); false when it could not start (told).
    bool StartLibraryWrite(CloudLibraryWrite write, std::uint64_t size);
    const CCloudWorker* Worker() const { return m_worker.get(); }
    void OnProgress(WPARAM moved, LPARAM takenBack) override;
    void OnFinished(WPARAM done, LPARAM) override;
    // Nothing: these windows run to their end.
    void Cancel() override {}
    // What a finished put does besides ending the window (1 done, 2 failed).
    virtual void Finished(bool /*done*/) {}

  private:
    bool Begin(std::uint64_t size);

    TransferRate m_rate;
    std::unique_ptr<CCloudWorker> m_worker;
};

class CThumbUpdateProgressWnd : public CSinglePutProgressWnd {
  public:
    // The thumbnail's bytes and the video's object key; the thumbnail goes up as "<key>.thumb".
    CThumbUpdateProgressWnd(ITransferHost& host, std::vector<char> thumbnail, std::string videoKey);

  protected:
    bool Start() override;

  private:
    std::vector<char> m_thumbnail;
    std::string m_videoKey;
};

class CLibraryUpdateProgressWnd : public CSinglePutProgressWnd {
  public:
    // The cloud library database file and the account's key prefix.
    CLibraryUpdateProgressWnd(ITransferHost& host, std::string webdbPath, std::string keyPrefix);

  protected:
    bool Start() override;
    void Finished(bool done) override;

  private:
    std::string m_webdbPath;
    std::string m_keyPrefix;
};

// Packs the file into `target` in the ".lzma" container of the cloud library database object; false (and no
// target) when it cannot be read, packed or written.
bool PackFileLzma(const std::string& source, const std::string& target);

}  // namespace cloud::ui
