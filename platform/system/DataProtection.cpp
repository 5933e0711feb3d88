/*
 * Seals and opens byte blobs with AES-256-GCM under a key kept in a file. Both directions get the
 * key through KeyFor, which reads the file and, for sealing only, makes a missing one.
 * ProtectBytes lays out the whole blob first and lets the cipher fill the nonce, tag and
 * ciphertext in place; UnprotectBytes walks the same offsets and returns bytes only after the tag
 * has matched. Failures come back as an empty optional without a reason.
 */
#include "platform/system/DataProtection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/base/Folders.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'V', 'D', 'P', '1'};
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// 4 + 12 + 16 = 32 bytes, so sealing empty input gives a blob of exactly 32 bytes, the shortest
// UnprotectBytes accepts.
constexpr size_t kHeaderBytes = sizeof kMagic + kNonceBytes + kTagBytes;
constexpr size_t kKeyBytes = 32;
using Key = std::array<uint8_t, kKeyBytes>;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice; a negative value from a failed open is held but not closed.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

bool ReadExactly(int fd, uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // A longer file is not a key of ours.
    uint8_t extra;
    return read(fd, &extra, 1) == 0;
}

bool WriteExactly(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // The key must be on disk before MakeKey links it to its final name.
    return fsync(fd) == 0;
}

// The key of an existing file: only a regular file of the user's own, readable by nobody else.
std::optional<Key> ReadKey(const std::string& path) {
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0) return std::nullopt;
    struct stat info {};
    // The checks use the open descriptor, so they apply to the very file that is read next. Mode
    // 0600 passes; 0640 leaves the group read bit in the mask and is refused.
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    Key key{};
    if (!ReadExactly(fd.Get(), key.data(), key.size())) return std::nullopt;
    return key;
}

// Makes the key file under a temporary name and links it into place, so two processes never see a half
// written key and the one that loses the race takes the winner's.
std::optional<Key> MakeKey(const std::string& path) {
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    const std::filesystem::path target(path);
    if (!CreateFolderChain(target.parent_path().string())) return std::nullopt;
    // The temporary file sits beside the target because a hard link cannot cross file systems.
    // mkostemp replaces the X characters in this string, which link and unlink then use.
    std::string temporary = path + ".XXXXXX";
    const Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    const bool written =
        fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0 && WriteExactly(fd.Get(), key.data(), key.size());
    // link fails when the target name exists, where a rename would replace another process's key.
    const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    unlink(temporary.c_str());
    // This covers a lost race and a failed write alike: ReadKey returns the other process's key,
    // or nothing when there is none.
    if (!linked) return ReadKey(path);
    return key;
}

std::optional<Key> KeyFor(const std::string& path, bool create) {
    if (auto key = ReadKey(path)) return key;
    // A file that exists but was refused by ReadKey is left alone, since replacing it would make
    // blobs sealed under it unreadable.
    if (!create || access(path.c_str(), F_OK) == 0) return std::nullopt;
    return MakeKey(path);
}

}  // namespace

std::string DataProtectionKeyPath() {
    return DataHome() + "/Vistrelle/protect.key";
}

std::optional<std::vector<uint8_t>> ProtectBytes(const std::vector<uint8_t>& plain,
                                                 const std::string& keyPath) {
    const std::optional<Key> key = KeyFor(keyPath, true);
    if (!key) return std::nullopt;
    std::vector<uint8_t> blob(kHeaderBytes + plain.size());
    std::memcpy(blob.data(), kMagic, sizeof kMagic);
    uint8_t* nonce = blob.data() + sizeof kMagic;
    uint8_t* tag = nonce + kNonceBytes;
    uint8_t* cipherText = tag + kTagBytes;
    // GCM must not reuse a nonce under the same key, so each call draws a new one; equal inputs
    // therefore give different blobs.
    if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;

    const CipherPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    // No nonce length is set because 12 bytes is the GCM default. The tag can be fetched only
    // after the final step.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length, plain.data(), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
        return std::nullopt;
    return blob;
}

std::optional<std::vector<uint8_t>> UnprotectBytes(const std::vector<uint8_t>& blob,
                                                   const std::string& keyPath) {
    if (blob.size() < kHeaderBytes || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    // Opening never makes a key, as a new one could not match an existing blob.
    const std::optional<Key> key = KeyFor(keyPath, false);
    if (!key) return std::nullopt;
    const uint8_t* nonce = blob.data() + sizeof kMagic;
    const uint8_t* tag = nonce + kNonceBytes;
    const uint8_t* cipherText = tag + kTagBytes;
    const size_t cipherBytes = blob.size() - kHeaderBytes;
    std::vector<uint8_t> plain(cipherBytes);

    const CipherPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    // The expected tag must be set before the final call, which compares it and fails on a
    // mismatch. Until then plain holds unverified bytes, and they are dropped on failure.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), plain.data(), &length, cipherText, static_cast<int>(cipherBytes)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<uint8_t*>(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &length) != 1)
        return std::nullopt;
    return plain;
}

std::optional<std::vector<uint8_t>> ProtectBytes(const std::vector<uint8_t>& plain) {
    return ProtectBytes(plain, DataProtectionKeyPath());
}

std::optional<std::vector<uint8_t>> UnprotectBytes(const std::vector<uint8_t>& blob) {
    return UnprotectBytes(blob, DataProtectionKeyPath());
}

}  // namespace platform
