/*
 * Runs one account operation on a worker thread: Start checks the inputs, Run dispatches on the
 * code, and each operation talks to the server through Exchange, which wraps one whole client
 * request. An operation sets the error text itself where it knows the reason; Run finds a text for
 * the remaining failures and posts the result message. The storage, client and account singletons
 * are held from construction to destruction, so the thread can use them throughout. The error text
 * has its own lock because the window reads it from another thread.
 */
#include "cloud/account/AccountTask.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cloud/account/AccountClient.h"
#include "cloud/account/OwnBucketSetup.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"

namespace cloud {
namespace {

constexpr int kLoginServerText6 = 6;
constexpr int kLoginServerText7 = 7;
constexpr int kLoginRefusal = 201;
constexpr int kAddressTaken = 200;

// Needs at least one word; the callers test for an empty reply first.
int CodeOf(const std::vector<std::string>& fields) {
    return std::atoi(fields[0].c_str());
}

// The reply text after its first space: the words after the code.
std::string TextAfterCode(const std::vector<std::string>& fields) {
    // The words "6", "try", "later" give "try later". A reply of the code alone gives an empty
    // text, which Run later replaces with another one.
    std::string text;
    for (size_t i = 1; i < fields.size(); ++i)
        text += (i > 1 ? " " : "") + fields[i];
    return text;
}

}  // namespace

CAccountTask::CAccountTask(int code)
    : CWorkerThread(kWaitWithoutLimit),
      code_(code),
      storage_(CS3Storage::Acquire()),
      client_(CAccountClient::Acquire()),
      account_(CAccountInfo::Acquire()) {}

CAccountTask::~CAccountTask() {
    // The thread uses this object and the three singletons, so it must have ended before any of
    // them is released.
    StopBeforeDestruction();
    CAccountInfo::Release();
    CAccountClient::Release();
    CS3Storage::Release();
}

std::string CAccountTask::ErrorText() const {
    const std::lock_guard guard(errorLock_);
    return errorText_;
}

void CAccountTask::SetError(std::string text) {
    const std::lock_guard guard(errorLock_);
    errorText_ = std::move(text);
}

int CAccountTask::Start() {
    // Resetting needs only the e-mail address; the other codes also need the password, registering
    // a nickname and changing a new password. The range test refuses unknown codes, which is why
    // the switch in Run has no default.
    const bool inputs = resultWindow && !email.empty() && (code_ == kResetPassword || !password.empty()) &&
                        (code_ != kRegister || !nickname.empty()) &&
                        (code_ != kChangePassword || !newPassword.empty()) && code_ >= kLogin &&
                        code_ <= kChangePassword;
    if (HasThread() || !inputs || !storage_->InitLibrary()) {
        SetError(kTextLocalInternal);
        return 0;
    }
    // Run looks for a fallback text only when this one is empty, so a text left from an earlier
    // run would hide the new reason.
    SetError({});
    storageStatus_ = s3::S3Status::OK;
    return LaunchThread([this] { Run(); });
}

void CAccountTask::Run() {
    Outcome outcome;
    switch (code_) {
        case kLogin:
            outcome = Login();
            break;
        case kRegister:
            outcome = Register();
            break;
        case kResetPassword:
            outcome = ResetPassword();
            break;
        case kChangePassword:
            outcome = ChangePassword();
            break;
    }
    if (!outcome.success && ErrorText().empty()) {
        // The first text that is not empty wins: the storage client's for login and register only,
        // then the account client's, then the general one.
        std::string text = code_ == kLogin || code_ == kRegister ? storage_->ErrorText() : std::string();
        if (text.empty()) text = client_->ErrorText();
        if (text.empty()) text = kTextLocalInternal;
        SetError(std::move(text));
    }
    if (!IsStopping() && resultWindow)
        PostMessageA(resultWindow, WM_ACCOUNT_TASK_DONE, outcome.success ? 1 : 0, outcome.refused ? 1 : 0);
}

// Returns nothing for a stop as well as for a failed step. The operations then return a plain
// failure without a text, and Run asks the client for the reason.
std::optional<std::vector<std::string>> CAccountTask::Exchange(const char* script, size_t initialSize,
                                                               const std::vector<Field>& fields) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (IsStopping()) return std::nullopt;
    // When BeginRequest fails the client was not taken, so EndRequest must not be called on this
    // path.
    if (!client_->BeginRequest(initialSize)) return std::nullopt;
    // The stop test belongs to the open request: it is set after BeginRequest has taken the
    // client, and EndRequest clears it.
    client_->SetStopAsked([this] { return IsStopping(); });
    std::optional<std::vector<std::string>> reply;
    bool added = true;
    for (const Field& field : fields)
        added = added && client_->AddField(field.value.c_str(), field.name, field.encode);
    // The reply words are fetched before EndRequest gives the client back, since another thread
    // may then start its own request. No return stands between BeginRequest's success and
    // EndRequest.
    if (added && client_->Post(script)) reply = client_->GetReplyFields();
    client_->EndRequest();
    return reply;
}

CAccountTask::Outcome CAccountTask::Login() {
    const auto fields =
        Exchange("login_do.php", 500,
                 {{"e", email, true}, {"pw", password, true}, {"v", "2", false}, {"st", "1", false}});
    if (!fields || fields->empty()) return {};
    const int code = CodeOf(*fields);
    if (code == kLoginServerText6 || code == kLoginServerText7) {
        SetError(TextAfterCode(*fields));
        return {};
    }
    if (code == kLoginRefusal) {
        SetError(kTextLoginRefused);
        return {};
    }
    // The word count is checked here, before the words up to f[7] are read by index.
    if (code != 0 || fields->size() < kLoginReplyWords) {
        SetError(kTextAccountServerInternal);
        return {};
    }
    const std::vector<std::string>& f = *fields;
    // Exchange has already ended its request, so the client is free for requests made from within
    // the storage calls that receive it.
    if (!storage_->ResolveLocation(f[6].c_str(), client_, email.c_str(), password.c_str())) {
        SetError(kTextAccountServerInternal);
        return {};
    }
    const bool ownBucket = IsOwnBucketReply(f);
    if (ownBucket &&
        !SetUpOwnBucket(*storage_, client_, f, email, password, [this] { return IsStopping(); })) {
        // The own keys go with the failed attempt; the storage client's text (never a key) tells why.
        const std::string why = f.size() < kOwnBucketReplyWords ? std::string() : storage_->ErrorText();
        storage_->ClearOwnCredentials();
        // A reply too short for an own bucket leaves the reason empty and is reported as the
        // server's internal error.
        SetError(why.empty() ? kTextAccountServerInternal : why);
        return {};
    }
    // The account state and the key pair are set only after every step that can fail the login, so
    // a failed attempt does not reach either of them.
    account_->Set({static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10)),
                   std::strtoll(f[2].c_str(), nullptr, 10), email, password, f[3], "",
                   static_cast<int32_t>(std::atoi(f[7].c_str())), ownBucket});
    storage_->SetKeyPair(f[4].c_str(), f[5].c_str(), true);
    return {true, false};
}

// Takes two exchanges. Only code 200 from the first one stops the registration, as a refusal;
// after any other code the reply to the second one decides.
CAccountTask::Outcome CAccountTask::Register() {
    const auto check = Exchange("usercheck_do.php", 100, {{"e", email, true}});
    if (!check || check->empty()) return {};
    if (CodeOf(*check) == kAddressTaken) {
        SetError(kTextAlreadyRegistered);
        return {false, true};
    }
    // The region index is read after the first exchange, whose BeginRequest made sure that the
    // settings are loaded.
    const auto reply = Exchange("register_do.php", 1024,
                                {{"e", email, true},
                                 {"pw", password, true},
                                 {"fn", nickname, true},
                                 {"cn", std::to_string(client_->RegionIndex()), false}});
    if (!reply || reply->empty()) return {};
    if (CodeOf(*reply) != 0) {
        SetError(kTextAccountServerInternal);
        return {};
    }
    return {true, false};
}

// For a password reset, code 201 gives the refusal text with refused set, while a code such as 5
// gives the internal error with refused false.
CAccountTask::Outcome CAccountTask::SimpleExchange(const char* script, const std::vector<Field>& fields,
                                                   int refusalCode, const char* refusalText) {
    const auto reply = Exchange(script, 500, fields);
    if (!reply || reply->empty()) return {};
    const int code = CodeOf(*reply);
    if (code == 0) return {true, false};
    if (code == refusalCode) {
        SetError(refusalText);
        return {false, true};
    }
    SetError(kTextAccountServerInternal);
    return {};
}

CAccountTask::Outcome CAccountTask::ResetPassword() {
    return SimpleExchange("resetpasswd_do.php", {{"e", email, true}}, kLoginRefusal, kTextUnknownUser);
}

// Here code 201 covers a wrong password as well as an unknown user, so the text names both.
CAccountTask::Outcome CAccountTask::ChangePassword() {
    return SimpleExchange("changepasswd_do.php",
                          {{"e", email, true}, {"pw", password, true}, {"npw", newPassword, true}},
                          kLoginRefusal, kTextChangeRefused);
}

}  // namespace cloud
