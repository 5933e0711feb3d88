/*
 * Sends form posts to the account server over HTTPS with a pinned certificate, and downloads files
 * with ordinary certificate checks. One request runs as BeginRequest, AddField, Post, the reply
 * getters and EndRequest, in that order; the Post overload taking a field list wraps the whole
 * run. open_ lets in one request at a time and form_ and reply_ belong to it, while settings_ is
 * kept for later requests. A post that fails may download fresh host settings and go again if
 * these changed what had failed. lock_ covers only the error text, open_ and stopAsked_.
 */
#include "cloud/account/AccountClient.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cloud/account/AccountFiles.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/StorageLayerUsers.h"
#include "cloud/layout/FileDigests.h"
#include "core/services/StringLists.h"
#include "platform/base/Paths.h"

namespace cloud {
namespace {

constexpr size_t kMaxUrlCharacters = 200;
// Replies are a line of words; anything longer is not the account server talking.
constexpr size_t kMaxReplyBytes = 64 * 1024;
constexpr curl_off_t kMaxDownloadBytes = 1024 * 1024;
constexpr long kDownloadLowSpeedBytes = 1024;
constexpr long kDownloadLowSpeedSeconds = 15;
constexpr long kMaxRedirects = 50;
constexpr const char* kHostConfigUrl = "https://vistrelle-public.s3.amazonaws.com/host.config";

std::mutex g_instanceLock;
CAccountClient* g_instance = nullptr;
int g_users = 0;
AccountClientConfig* g_config = nullptr;  // guarded by g_instanceLock; null: the default

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlPtr = std::unique_ptr<CURL, CurlCleanup>;

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

// What the handshake compares: the pin in force, and whether the certificate was refused for it.
struct PinCheck {
    std::string expected;
    bool rejected = false;
};

// Replaces the chain verification of the handshake: the leaf certificate's SHA-256 over its DER form must
// equal the pin, character for character. The client sends nothing before the handshake has ended.
int VerifyPinnedCertificate(X509_STORE_CTX* store, void* argument) {
    auto* pin = static_cast<PinCheck*>(argument);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // SHA-256 yields 32 bytes, hence 64 hex digits; an empty pin or one of another length refuses
    // every certificate.
    if (leaf && X509_digest(leaf, EVP_sha256(), digest, &length) == 1 && pin->expected.size() == 64 &&
        layout::LowerHex(digest, length) == pin->expected) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    // Post reads this flag to tell a refused certificate from other failures, and so which changed
    // setting allows another try.
    pin->rejected = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// libcurl calls this while setting up TLS; `argument` is Post's local PinCheck, which has to live
// until the transfer ends.
CURLcode InstallPinCheck(CURL*, void* sslContext, void* argument) {
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), VerifyPinnedCertificate, argument);
    return CURLE_OK;
}

size_t AppendReplyData(char* bytes, size_t size, size_t count, void* target) {
    auto* reply = static_cast<std::string*>(target);
    const size_t total = size * count;
    // The size held never passes the limit, so the subtraction cannot wrap. With 65000 bytes held
    // 536 are left, and a chunk of 600 returns 0, which makes libcurl fail the transfer.
    if (total > kMaxReplyBytes - reply->size()) return 0;
    reply->append(bytes, total);
    return total;
}

size_t WriteDataToFile(char* bytes, size_t size, size_t count, void* file) {
    return std::fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

int AbortWhenStopAsked(void* stopAsked, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* asked = static_cast<const std::function<bool()>*>(stopAsked);
    // A result of 1 ends the transfer with CURLE_ABORTED_BY_CALLBACK; an empty function counts as
    // no wish to stop.
    return *asked && (*asked)() ? 1 : 0;
}

// Timeouts are not among these codes, so Post treats them as a server fault and tries a refresh.
bool IsNoConnection(CURLcode code) {
    return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_CONNECT;
}

void SetCommonOptions(CURL* handle, const std::string& url) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
}

bool IsSuccessStatus(CURL* handle) {
    long status = 0;
    return curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 200 &&
           status <= 299;
}

std::string ProgramFolderFile(const char* name) {
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return (std::filesystem::path(program).parent_path() / name).string();
}

}  // namespace

std::string EncodeFormValue(const std::string& value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type keeps bytes above 127 from giving a negative index. A space becomes %20
    // and the byte 0xE9 becomes %E9; marks such as '-' and '_' are encoded too.
    for (const unsigned char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kDigits[c >> 4];
            encoded += kDigits[c & 0xf];
        }
    }
    return encoded;
}

AccountClientConfig DefaultAccountClientConfig() {
    AccountClientConfig config;
    config.hostConfigPath = AccountCommonFolder() + "/host.config";
    config.fallbackPath = ProgramFolderFile("dumy.dll");
    config.hostConfigUrl = kHostConfigUrl;
    return config;
}

CAccountClient* CAccountClient::Acquire() {
    const std::lock_guard guard(g_instanceLock);
    if (!g_instance) g_instance = new CAccountClient(g_config ? *g_config : DefaultAccountClientConfig());
    ++g_users;
    return g_instance;
}

void CAccountClient::Release() {
    const std::lock_guard guard(g_instanceLock);
    if (g_users == 0) return;
    // Current() adds no use, so a pointer obtained from it ends with the last release.
    if (--g_users == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

CAccountClient* CAccountClient::Current() {
    const std::lock_guard guard(g_instanceLock);
    return g_instance;
}

// Takes effect at the next client made by Acquire; one that exists keeps the copy it was built
// with.
void CAccountClient::Configure(AccountClientConfig config) {
    const std::lock_guard guard(g_instanceLock);
    delete g_config;
    g_config = new AccountClientConfig(std::move(config));
}

CAccountClient::CAccountClient(AccountClientConfig config) : config_(std::move(config)) {}

CAccountClient::~CAccountClient() = default;

void CAccountClient::SetError(std::string text) {
    const std::lock_guard guard(lock_);
    errorText_ = std::move(text);
}

std::string CAccountClient::ErrorText() const {
    const std::lock_guard guard(lock_);
    return errorText_;
}

// Holds until EndRequest clears it. Post takes its copy at the start, so a function set during a
// post is not asked by it.
void CAccountClient::SetStopAsked(std::function<bool()> stopAsked) {
    const std::lock_guard guard(lock_);
    stopAsked_ = std::move(stopAsked);
}

// After a 0 the caller must not call EndRequest: the client may be busy with another thread's
// request, which that would close.
int CAccountClient::BeginRequest(size_t initialSize) {
    if (!EnsureCurlGlobalInit()) {
        SetError(kTextInternalSoftware);
        return 0;
    }
    {
        // Testing and taking the client is one step, so two threads never both open a request.
        const std::lock_guard guard(lock_);
        if (open_) {
            errorText_ = kTextInternalSoftware;
            return 0;
        }
        open_ = true;
        errorText_.clear();
    }
    // Only the thread that has just set open_ gets here, which is why settings_, form_ and reply_
    // are changed without the lock.
    if (!settings_)
        settings_ = std::make_unique<CAccountServerSettings>(
            CAccountServerSettings::Load(config_.hostConfigPath, config_.fallbackPath));
    form_.emplace();
    form_->reserve(initialSize);
    reply_.reset();
    return 1;
}

// Only the value can be encoded. With `encode` false it goes in as it is, so a value of a&b=1
// would read as two fields.
int CAccountClient::AddField(const char* value, const char* name, bool encode) {
    if (!form_ || !value || !name) {
        SetError(kTextInternalSoftware);
        return 0;
    }
    if (!form_->empty()) *form_ += '&';
    *form_ += name;
    *form_ += '=';
    *form_ += encode ? EncodeFormValue(value) : std::string(value);
    return 1;
}

bool CAccountClient::RefreshSettings() {
    return settings_->Refresh(
               [this](const std::string& path) {
                   return DownloadFile(path, config_.hostConfigUrl, true) != 0;
               },
               config_.hostConfigPath) != 0;
}

int CAccountClient::Post(const char* script) {
    if (!form_ || !settings_ || !script) {
        SetError(kTextInternalSoftware);
        return 0;
    }
    std::function<bool()> stopAsked;
    {
        const std::lock_guard guard(lock_);
        stopAsked = stopAsked_;
    }
    // Each pass rebuilds the URL and the pin, as a refresh may have changed either. Another pass
    // needs a changed flag, which is cleared first, so one change buys one more try.
    for (;;) {
        const std::string url =
            "https://" + settings_->Host() + ":" + std::to_string(settings_->Port()) + "/" + script;
        if (url.size() > kMaxUrlCharacters) {
            SetError(kTextAccountServerInternal);
            return 0;
        }
        const CurlPtr handle(curl_easy_init());
        if (!handle) {
            SetError(kTextInternalSoftware);
            return 0;
        }
        PinCheck pin{settings_->Digest()};
        std::string reply;
        CURL* h = handle.get();
        SetCommonOptions(h, url);
        // The pin replaces the chain and name checks; VERIFYPEER keeps the handshake's verdict binding.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, InstallPinCheck);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &pin);
        // A resumed session skips the certificate step; with the cache off,
        // VerifyPinnedCertificate runs against the pin of this pass.
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        // libcurl keeps only the pointer, so form_ must not change before curl_easy_perform
        // returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, form_->c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_->size()));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendReplyData);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectLimit.count()));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(config_.lowSpeedTime.count()));
        // Progress is off by default, and AbortWhenStopAsked would not be called without this.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortWhenStopAsked);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stopAsked);

        const CURLcode result = curl_easy_perform(h);
        if (result == CURLE_OK) {
            // An answer with another status, redirects included as they are not followed here,
            // fails at once without a refresh.
            if (!IsSuccessStatus(h)) {
                SetError(kTextAccountServerInternal);
                return 0;
            }
            reply_ = std::move(reply);
            return 1;
        }
        if (IsNoConnection(result)) {
            SetError(kTextNoConnection);
            return 0;
        }
        // A stopped task is not a server fault worth a refresh.
        if (result == CURLE_ABORTED_BY_CALLBACK || !RefreshSettings()) {
            SetError(kTextAccountServerInternal);
            return 0;
        }
        // A refused certificate calls for a new pin, other failures for new hosts. If the pin was
        // refused and the refresh brought only new hosts, digestChanged is false and the post
        // fails.
        const bool peerRefused = pin.rejected || result == CURLE_PEER_FAILED_VERIFICATION;
        bool& changed = peerRefused ? settings_->digestChanged : settings_->hostsChanged;
        if (!changed) {
            SetError(kTextAccountServerInternal);
            return 0;
        }
        changed = false;
    }
}

// Reads the leading number: "12 ok" gives 12, and text that starts with no number gives 0, the
// same as a real 0.
int ReplyCode(const std::string& reply) {
    return std::atoi(reply.c_str());
}

std::optional<std::vector<std::string>> ReplyFields(const std::string& reply) {
    const std::unique_ptr<CStringSlotArray> parts = SplitString(reply.c_str(), ' ');
    if (!parts) return std::nullopt;
    std::vector<std::string> fields;
    for (int i = 0; i < parts->highWater; ++i)
        if (const char* part = (*parts)[i]) fields.emplace_back(part);
    return fields;
}

int CAccountClient::GetReplyCode() {
    if (!reply_) {
        SetError(kTextAccountServerInternal);
        return -1;
    }
    return ReplyCode(*reply_);
}

std::optional<std::vector<std::string>> CAccountClient::GetReplyFields() {
    if (!reply_) {
        SetError(kTextAccountServerInternal);
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> fields = ReplyFields(*reply_);
    if (!fields) SetError(kTextAccountServerInternal);
    return fields;
}

void CAccountClient::EndRequest() {
    form_.reset();
    reply_.reset();
    const std::lock_guard guard(lock_);
    stopAsked_ = nullptr;
    // Cleared last, after form_ and reply_ are gone, so that a thread let in by it does not have
    // its new form wiped.
    open_ = false;
}

int CAccountClient::DownloadFile(const std::string& localPath, const std::string& url, bool requireSuccess) {
    if (localPath.empty() || url.empty()) return 0;
    const CurlPtr handle(curl_easy_init());
    if (!handle) {
        SetError(kTextAccountServerInternal);
        return 0;
    }
    // Mode "wb" empties an existing file at once, so after a return of 0 the path may hold nothing
    // or only part of the data.
    std::unique_ptr<FILE, FileClose> file(std::fopen(localPath.c_str(), "wb"));
    if (!file) {
        SetError(kTextAccountServerInternal);
        return 0;
    }
    CURL* h = handle.get();
    SetCommonOptions(h, url);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.downloadTrustRoots.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, config_.downloadTrustRoots.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, kMaxDownloadBytes);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteDataToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, file.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.connectLimit.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kDownloadLowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kDownloadLowSpeedSeconds);
    const CURLcode result = curl_easy_perform(h);
    // Closed by hand rather than by FileClose to see the result: buffered bytes are written at the
    // close, so a full disk may show only here.
    const bool closed = std::fclose(file.release()) == 0;
    if (result == CURLE_OK && closed && (!requireSuccess || IsSuccessStatus(h))) return 1;
    SetError(IsNoConnection(result) ? kTextNoConnection : kTextAccountServerInternal);
    return 0;
}

std::optional<std::vector<std::string>> CAccountClient::Post(std::string_view script,
                                                             const std::vector<AccountField>& fields) {
    struct EndOnExit {
        CAccountClient* client;
        ~EndOnExit() { client->EndRequest(); }
    };
    if (!BeginRequest(500)) return std::nullopt;
    // Made only after BeginRequest succeeds, as a busy client's request belongs to someone else.
    // It acts on every return below, and only after GetReplyFields has copied the fields out of
    // reply_.
    const EndOnExit end{this};
    for (const AccountField& field : fields)
        if (!AddField(field.value.c_str(), field.name.c_str(), field.percentEncode)) return std::nullopt;
    if (!Post(std::string(script).c_str())) return std::nullopt;
    return GetReplyFields();
}

int CAccountClient::RegionIndex() const {
    // Gives 0 until a first request has loaded the settings.
    return settings_ ? settings_->Region() : 0;
}

}  // namespace cloud
