// Moving the library to another drive. The move thread copies "<old drive>/Vistrelle.dirs" into a staging
// folder on the new drive, compares every file with its original and only then puts the copy in place; the
// UI thread closes the library before the thread starts and opens it again (on the new drive, or on the old
// one after a failure) once the thread has reported, so no database connection is shared with the thread.
#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/base/Types.h"

// Posted by the move thread to its window when it is done: wParam 1 when the copy is in place, else 0.
inline constexpr UINT WM_LIBRARY_MOVED = WM_USER + 2100;

struct LibraryCopyResult {
    bool ok = false;
    std::string error;  // what failed, for the user
};

// Copies "<from>/Vistrelle.dirs" to "<to>/Vistrelle.dirs" (entries already there of other names stay),
// checking every file against its original first. On failure nothing of the copy is left on the new drive.
LibraryCopyResult CopyDriveDataDir(int fromLetter, int toLetter);
// Removes "<drive>/Vistrelle.dirs" with everything in it; false when something stayed.
bool DeleteDriveDataDir(int driveLetter);

// The copy on a thread of its own, reporting with WM_LIBRARY_MOVED to `window`.
class LibraryMoveThread {
  public:
    LibraryMoveThread() = default;
    LibraryMoveThread(const LibraryMoveThread&) = delete;
    LibraryMoveThread& operator=(const LibraryMoveThread&) = delete;
    ~LibraryMoveThread() { Join(); }

    // Starts once; false when it already ran.
    bool Start(HWND window, int fromLetter, int toLetter);
    void Join();
    bool Started() const { return started_; }
    // Valid after Join.
    const LibraryCopyResult& Result() const { return result_; }

  private:
    std::thread thread_;
    bool started_ = false;
    LibraryCopyResult result_;
};

// What the move needs of the program: its library and where it is kept.
class ILibraryHost {
  public:
    virtual ~ILibraryHost() = default;
    virtual int LibraryDrive() const = 0;
    // Closes the library (every connection of the UI thread).
    virtual bool CloseLibrary() = 0;
    // Records the drive as the library drive in the settings, which the next start reads; false (and why in
    // `error`) when they could not be written, and then they still name the drive they named.
    virtual bool SaveLibraryDrive(int driveLetter, std::string& error) = 0;
    // Makes the drive the library drive of this run and opens the library there.
    virtual bool OpenLibraryOn(int driveLetter) = 0;
};

// Writes the library drive into the settings file (section "Library", key "Driver"); false with the reason
// ("disk full" for a full disk) when the file could not be written.
bool WriteLibraryDriveSetting(const std::string& iniPath, int driveLetter, std::string& error);

// The words for a failed file operation: "disk full" for a full disk or quota, else the system's text.
std::string FileErrorText(const std::error_code& error);

enum class LibraryMoveOutcome {
    Moved,        // the library is open on the new drive, the old copy is gone
    CopyFailed,   // the library is open on the old drive again (the copy or the settings failed)
    ReopenFailed  // nothing could be opened: the program has to end
};

// The whole move on the UI thread. `runBusy` shows the busy popup while the thread works: it calls `start`
// once the popup runs (which starts the thread) and returns when the thread has posted WM_LIBRARY_MOVED to
// `window`. `error` receives the copy's failure text.
LibraryMoveOutcome MoveLibrary(ILibraryHost& host, int toLetter, HWND window,
                               const std::function<void(const std::function<void()>& start)>& runBusy,
                               LibraryMoveThread& thread, std::string& error);
