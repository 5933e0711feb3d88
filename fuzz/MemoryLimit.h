// The memory limit of the stills harnesses. They drive the real loaders with no cap on stated sizes, so an
// input that makes a loader allocate far beyond what its bytes can fill must fail the run: libFuzzer is given
// -malloc_limit_mb and -rss_limit_mb unless the command line names its own.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fuzz_support {

// One allocation: what a legitimate input of -max_len=65536 can ask for (a zlib plane at deflate's limit of
// 1032 to 1, as 32-bit pixels, is about 270 MB). The process: with the sanitizers' own overhead.
inline constexpr int kStillsMallocLimitMb = 512;
inline constexpr int kStillsRssLimitMb = 2048;

// For LLVMFuzzerInitialize: adds the limits to the arguments libFuzzer parses after it returns.
inline void AddMemoryLimits(int* argc, char*** argv) {
    static std::vector<std::string> added;
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    const std::pair<const char*, int> limits[] = {{"-malloc_limit_mb=", kStillsMallocLimitMb},
                                                  {"-rss_limit_mb=", kStillsRssLimitMb}};
    for (const auto& [flag, limitMb] : limits) {
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0;
        if (!given) added.push_back(flag + std::to_string(limitMb));
    }
    for (std::string& flag : added)
        arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

}  // namespace fuzz_support
