// The account server client: one HTTPS form post at a time to a script of the account server, whose reply is
// a line of space-separated words led by a numeric result code. The server is recognised by the SHA-256 of
// the certificate it presents, checked inside the TLS handshake, before a byte of the form (the password) is
// sent. A post that fails is retried once after the server list (host.config) was refreshed from its storage
// copy, when that copy changed the pin or the host. Posts have a connect limit and a low-speed limit, and a
// stop asked by the caller aborts a post in progress.
//
// One request at a time: BeginRequest takes the client, EndRequest gives it back (call it on every path).
// Used from worker threads only (account tasks, the invitation sender, the storage client's region query).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/account/AccountServerSettings.h"
#include "cloud/client/AccountServerLink.h"

namespace cloud {

inline constexpr const char* kTextInternalSoftware = "Internal software error.";
inline constexpr const char* kTextAccountServerInternal = "Server encountered an internal error.";

// Percent-encodes every byte other than ASCII letters and digits as "%XX" (upper-case hex).
std::string EncodeFormValue(const std::string& value);

// A reply line of the account server: its leading result code (atoi's reading), and its space-separated
// words (nothing when the line cannot be split).
int ReplyCode(const std::string& reply);
std::optional<std::vector<std::string>> ReplyFields(const std::string& reply);

// Where the client finds its settings and the storage copy of host.config; configuration of the build and
// of tests.
struct AccountClientConfig {
    std::string hostConfigPath;      // host.config in the common data folder
    std::string fallbackPath;        // "dumy.dll" in the program folder
    std::string hostConfigUrl;       // the storage copy of host.config
    std::string downloadTrustRoots;  // a CA file for downloads; empty: the system's roots
    std::chrono::milliseconds connectLimit{20000};
    std::chrono::seconds lowSpeedTime{30};  // a post is abandoned below 1 byte/s for this long
};
AccountClientConfig DefaultAccountClientConfig();

class CAccountClient : public AccountServerLink {
  public:
    // The one client: made by the first Acquire, counted; Release deletes it at 0.
    static CAccountClient* Acquire();
    static void Release();
    static CAccountClient* Current();
    // The configuration of clients made after this call (tests point it at a fake server).
    static void Configure(AccountClientConfig config);

    int BeginRequest(size_t initialSize);
    int AddField(const char* value, const char* name, bool encode);
    int Post(const char* script);
    int GetReplyCode();
    std::optional<std::vector<std::string>> GetReplyFields();
    void EndRequest();
    // A plain GET of url into the file; with requireSuccess only a 2xx reply counts (and the file holds it).
    int DownloadFile(const std::string& localPath, const std::string& url, bool requireSuccess = false);
    std::string ErrorText() const;

    // Asked during Post: true aborts the transfer. Cleared by EndRequest.
    void SetStopAsked(std::function<bool()> stopAsked);

    // AccountServerLink: one whole request.
    std::optional<std::vector<std::string>> Post(std::string_view script,
                                                 const std::vector<AccountField>& fields) override;
    int RegionIndex() const override;

    // The settings in force (loaded by the first BeginRequest); for tests and the register task.
    const CAccountServerSettings* Settings() const { return settings_.get(); }

    CAccountClient(const CAccountClient&) = delete;
    CAccountClient& operator=(const CAccountClient&) = delete;

  private:
    struct Transfer;
    explicit CAccountClient(AccountClientConfig config);
    ~CAccountClient() override;

    void SetError(std::string text);
    bool RefreshSettings();

    const AccountClientConfig config_;
    std::unique_ptr<CAccountServerSettings> settings_;

    mutable std::mutex lock_;  // guards open_, the error text and the stop test
    bool open_ = false;        // a request is open (BeginRequest .. EndRequest)
    std::string errorText_;
    std::function<bool()> stopAsked_;

    // Touched only by the thread that holds the open request.
    std::optional<std::string> form_;
    std::optional<std::string> reply_;
};

}  // namespace cloud
