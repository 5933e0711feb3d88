// An independent signature computation: Python's hmac/hashlib/base64 over the same string to sign.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/s3/S3Encoding.h"

namespace cloud::s3::testing {

inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// base64(HMAC-SHA1(key, data)) as Python computes it; "" when python3 cannot run (a test failure).
inline std::string PythonSignature(std::string_view key, std::string_view data) {
    const std::string command =
        std::string(
            "python3 -c 'import sys,hmac,hashlib,base64; k=bytes.fromhex(sys.argv[1]); "
            "d=bytes.fromhex(sys.argv[2]); "
            "print(base64.b64encode(hmac.new(k,d,hashlib.sha1).digest()).decode(),end=\"\")' ") +
        "'" + Hex(key) + "' '" + Hex(data) + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[256];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

}  // namespace cloud::s3::testing
