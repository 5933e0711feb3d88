// Saving an edited picture over its file. The new JPEG is encoded completely in memory, written to a
// temporary file in the destination's folder and renamed over the destination only when every byte is on
// disk, so a failed encode or a full disk never costs the user the existing photo.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "core/services/MemStream.h"
#include "core/services/WinFileStream.h"
#include "media/files/MediaFileType.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/items/ImageItem.h"
#include "media/items/ImageItemExif.h"
#include "platform/base/Files.h"

namespace {

constexpr unsigned char kStartOfImage[2] = {0xFF, 0xD8};

bool WriteAll(int descriptor, const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

// A temporary file beside the destination, removed again unless it was committed.
class TemporarySibling {
  public:
    explicit TemporarySibling(const std::string& destination) : m_destination(destination) {
        const size_t slash = destination.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
        m_path = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".saving-XXXXXX";
        m_descriptor = ::mkstemp(m_path.data());
        m_created = m_descriptor >= 0;
        if (m_created) ::fcntl(m_descriptor, F_SETFD, FD_CLOEXEC);
    }
    ~TemporarySibling() {
        if (m_descriptor >= 0) ::close(m_descriptor);
        if (m_created && !m_committed) ::unlink(m_path.c_str());
    }
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

    // Flushes, closes and renames over the destination, keeping the destination's permissions.
    bool Commit() {
        struct stat existing {};
        if (::stat(m_destination.c_str(), &existing) == 0) {
            ::fchmod(m_descriptor, existing.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(m_descriptor, 0666 & ~mask);
        }
        if (::fsync(m_descriptor) != 0) return false;
        const int closed = ::close(m_descriptor);
        m_descriptor = -1;
        if (closed != 0) return false;
        if (::rename(m_path.c_str(), m_destination.c_str()) != 0) return false;
        m_committed = true;
        return true;
    }

  private:
    std::string m_destination;
    std::string m_path;
    int m_descriptor = -1;
    bool m_created = false;
    bool m_committed = false;
};

}  // namespace

int CImageItem::SaveAsJpeg(CImgBlock* block, const char* destination, int quality) {
    fileType = kMediaTypeJpeg;
    {
        CWinFileStream own(path.c_str());
        if (own.IsOpen() && !exif->HasExif()) exif->LoadExif(&own);
    }
    if (!block) return 0;
    const auto target = platform::ToNativePath(destination ? destination : path.c_str());
    if (!target || target->empty()) return 0;

    // The whole picture first: nothing touches the disk unless it encoded.
    CMemStream encoded(nullptr, 64 * 1024);
    if (!WriteBlockAsJpeg(block, nullptr, quality, &encoded)) return 0;
    const int64_t length = encoded.Tell();
    const uint8_t* bytes = encoded.GetData();
    if (length < 2 || std::memcmp(bytes, kStartOfImage, 2) != 0) return 0;

    TemporarySibling temporary(*target);
    if (!temporary.IsOpen()) return 0;
    const std::string app1 = exif->App1Segment();
    bool written;
    if (app1.empty()) {
        written = WriteAll(temporary.Descriptor(), bytes, size_t(length));
    } else {
        // One start-of-image, the EXIF segment, then the encoder's segments after its own start-of-image.
        written = WriteAll(temporary.Descriptor(), kStartOfImage, 2) &&
                  WriteAll(temporary.Descriptor(), app1.data(), app1.size()) &&
                  WriteAll(temporary.Descriptor(), bytes + 2, size_t(length - 2));
    }
    if (!written || !temporary.Commit()) return 0;
    return 1;
}
