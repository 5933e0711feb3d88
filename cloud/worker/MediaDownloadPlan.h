// How one cloud medium is fetched into its target file: the objects and byte ranges of a photo, and the
// tally by which a receiver knows that the file is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/s3/S3Status.h"

namespace cloud {

// A medium of the cloud library as the download needs it.
struct CloudMedium {
    std::string objectKey;
    int pieceCount = 0;
    int64_t size = 0;
};

// One GET of a download: `length` bytes of `object` from `start` into the target file at `fileOffset`;
// length 0 is the whole object into a new file.
struct PlannedRange {
    std::string object;
    uint64_t start = 0;
    uint64_t length = 0;
    uint64_t fileOffset = 0;
    bool operator==(const PlannedRange&) const = default;
};

inline constexpr int64_t kWholePhotoLimit = 98304;  // a photo up to this size is one unranged GET

// The GETs of a photo, in order: every piece but the last in five ranges of about 400 KiB, the last piece
// (or the single object) in five ranges, or three when it is 1 MiB or less; a small photo in one GET.
std::vector<PlannedRange> PlanPhotoRanges(const CloudMedium& medium);

// `parts` ranges of `size` bytes: each floor(size / parts), the last the rest.
std::vector<uint64_t> SplitLength(uint64_t size, int parts);

// What a receiver counts of a download: the bytes actually written by the downloads that succeeded. The
// target file was created at its full size before any byte arrived, so its size says nothing; it is complete
// only when every byte was written and no download failed.
class DownloadTally {
  public:
    explicit DownloadTally(uint64_t size) : size_(size) {}
    void Add(s3::S3Status status, uint64_t bytesWritten);
    bool Failed() const { return failed_; }
    uint64_t Written() const { return written_; }
    bool Complete() const { return !failed_ && written_ == size_; }

  private:
    uint64_t size_;
    uint64_t written_ = 0;
    bool failed_ = false;
};

// Creates (or truncates) the file and sets its length; false when it cannot.
bool CreateFileOfLength(const std::string& path, uint64_t length);

}  // namespace cloud
