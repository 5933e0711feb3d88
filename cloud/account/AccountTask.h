// One exchange with the account server on a thread of its own: logging in, creating an account, resetting a
// forgotten password or changing a password. The outcome goes to the result window as
// WM_ACCOUNT_TASK_DONE (wParam 1 success / 0 failure; lParam 1 when the server refused a known case: an
// address already registered, an unknown user or a wrong password for reset and change). A stopped task
// posts nothing; Stop aborts a post in progress and waits for the thread without a time limit.
//
// A successful login fills the account state and gives the storage client its region and the shared
// bucket's key pair.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3Status.h"
#include "core/services/WorkerThread.h"
#include "platform/ui/WinUser.h"

namespace cloud {

inline constexpr UINT WM_ACCOUNT_TASK_DONE = WM_USER + 2600;

inline constexpr const char* kTextLoginRefused = "The user does not exist or password is wrong.";
inline constexpr const char* kTextAlreadyRegistered = "An account already exists with this e-mail address.";
inline constexpr const char* kTextUnknownUser = "The user does not exist.";
inline constexpr const char* kTextChangeRefused = "The user does not exist, or you type the wrong password.";

class CAccountClient;
class CAccountInfo;
class CS3Storage;

class CAccountTask : public CWorkerThread {
  public:
    enum Code { kLogin = 1, kRegister = 2, kResetPassword = 3, kChangePassword = 4 };

    explicit CAccountTask(int code);
    ~CAccountTask() override;

    // 1 started; 0 with the error text set when a thread runs, an input is missing or the storage client
    // cannot start.
    int Start() override;

    // Set by the starting window before Start.
    std::string email;
    std::string password;
    std::string nickname;
    std::string newPassword;
    HWND resultWindow = nullptr;

    int Code() const { return code_; }
    s3::S3Status StorageStatus() const { return storageStatus_; }
    // Read by the result window after WM_ACCOUNT_TASK_DONE with wParam 0.
    std::string ErrorText() const;

  private:
    struct Outcome {
        bool success = false;
        bool refused = false;  // lParam of the message
    };
    Outcome Login();
    Outcome Register();
    Outcome ResetPassword();
    Outcome ChangePassword();
    // A request with the fields (name, value, encode); the reply's words, or nothing when the post failed
    // or the task was stopped before it.
    struct Field {
        const char* name;
        std::string value;
        bool encode;
    };
    std::optional<std::vector<std::string>> Exchange(const char* script, size_t initialSize,
                                                     const std::vector<Field>& fields);
    // Code 0 success, `refusalCode` the server's refusal with `refusalText`, anything else its internal
    // error.
    Outcome SimpleExchange(const char* script, const std::vector<Field>& fields, int refusalCode,
                           const char* refusalText);
    void Run();
    void SetError(std::string text);

    const int code_;
    CS3Storage* storage_;
    CAccountClient* client_;
    CAccountInfo* account_;
    s3::S3Status storageStatus_ = s3::S3Status::OK;
    mutable std::mutex errorLock_;
    std::string errorText_;
};

}  // namespace cloud
