// The thumbnail floor of the import benchmarks: libvips in the same process making a 320 x 320 JPEG thumbnail
// of each file, with as many threads as our import's pool and one libvips worker each, so neither side pays
// for starting processes and both run the same number of jobs at once.
#pragma once

#include <vips/vips.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Starts libvips once for the process, one worker per operation and no operation cache.
inline bool StartVips(const char* program) {
    static const bool started = [program] {
        if (VIPS_INIT(program)) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

// Writes "<out>/<n>.jpg" for the n-th file; empty when every file gave its thumbnail, else the first error.
inline std::string MakeVipsThumbnails(const std::vector<std::string>& files, const std::string& out,
                                      int threads) {
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::string error;
    const auto work = [&] {
        for (size_t n = next++; n < files.size(); n = next++) {
            VipsImage* thumbnail = nullptr;
            const std::string target = out + "/" + std::to_string(n) + ".jpg";
            const bool made =
                vips_thumbnail(files[n].c_str(), &thumbnail, 320, "height", 320, nullptr) == 0 &&
                vips_jpegsave(thumbnail, target.c_str(), nullptr) == 0;
            if (thumbnail) g_object_unref(thumbnail);
            if (!made) {
                std::lock_guard lock(errorLock);
                if (error.empty()) error = files[n] + ": " + vips_error_buffer();
            }
        }
    };
    std::vector<std::jthread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(work);
    pool.clear();
    return error;
}

}  // namespace bench
