/*
 * Streams a file through an OpenSSL verification context and answers yes or no. The key, its file
 * and the context sit in smart pointers with small deleters, so an early return frees them. An
 * unreadable key, a failed read and an OpenSSL error all give the same false as a wrong signature.
 */
#include "update/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::unique_ptr<EVP_PKEY, KeyFree> ReadPublicKey(const std::string& path) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyFree>(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
}

}  // namespace

bool VerifyPackageSignature(int fd, const std::string& signature, const std::string& publicKeyPath) {
    if (fd < 0 || signature.empty()) return false;
    const auto key = ReadPublicKey(publicKeyPath);
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    std::vector<unsigned char> block(1 << 16);
    // pread takes its own offset, so the descriptor's position neither matters nor moves. A short
    // read advances by what came, and an interrupted one is repeated at the same offset.
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fd, block.data(), block.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (EVP_DigestVerifyUpdate(context.get(), block.data(), static_cast<size_t>(n)) != 1) return false;
        offset += n;
    }
    // Compared with 1 because OpenSSL can also return a negative number for an error, which would
    // convert to true.
    return EVP_DigestVerifyFinal(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size()) == 1;
}
