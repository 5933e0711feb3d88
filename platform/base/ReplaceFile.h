// Replacing a file's content so that a crash, a full disk or a failing writer leaves either the old file,
// byte for byte, or the complete new one, never a cut one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The open temporary file a ReplaceFile writer fills.
class ReplacementSink {
  public:
    explicit ReplacementSink(int descriptor) : descriptor_(descriptor) {}

    // Writes every byte (retrying short and interrupted writes). False once a write failed; the failure's
    // errno is kept and later writes do nothing.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // The new file's mode instead of the old file's (a copy carries its source's).
    void SetMode(mode_t mode) { mode_ = mode; }
    // For what goes beyond bytes (times, say); the descriptor stays owned by ReplaceFile.
    int Descriptor() const { return descriptor_; }
    // The errno of the failed write, or 0.
    int Error() const { return error_; }
    const std::optional<mode_t>& Mode() const { return mode_; }

  private:
    int descriptor_;
    int error_ = 0;
    std::optional<mode_t> mode_;
};

// Fills the temporary file; false abandons the replacement.
using ReplacementWriter = std::function<bool(ReplacementSink&)>;

// Writes a temporary file beside the target ("<target>.tmpXXXXXX", close-on-exec), created with the target's
// permissions when it exists and otherwise with 0666 less the umask, hands it to the writer, syncs it, gives
// it the target's owner (where permitted) and exact mode (or the writer's SetMode), renames it over the
// target and syncs the folder. On any failure the temporary file is removed and the target is untouched.
//
// A symbolic link is followed: the file it names (even one that does not exist yet) is replaced and the link
// stays a link, as a plain write through the link would behave. A target that exists and is not a regular
// file (a folder, a device) is refused: renaming over it would swap the object itself.
//
// Returns 0, or the errno of the step that failed (ECANCELED when the writer gave up without a write error).
[[nodiscard]] int ReplaceFile(const std::string& target, const ReplacementWriter& writer);
[[nodiscard]] int ReplaceFile(const std::string& target, std::string_view content);

// ReplaceFile for a writer that needs a stdio stream (a codec library's file output): the stream is on the
// temporary file and is closed, its buffer written, before the replacement; a failed close abandons it.
[[nodiscard]] int ReplaceFileThroughStream(const std::string& target,
                                           const std::function<bool(std::FILE* stream)>& writer);

// Removes the temporaries ReplaceFile left beside the target when a writer was killed midway: regular files
// of this user or the target's owner named "<target name>.tmp" and six letters or digits. The caller must
// hold the lock every writer of the target takes (FolderLock), so none of them belongs to a live writer.
// Returns how many went.
int RemoveStaleReplacements(const std::string& target);

}  // namespace platform
