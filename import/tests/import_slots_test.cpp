// The thread slot table under concurrent writers and a reader, as pool threads and a crash handler meet.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "import/manager/ImportThreadSlots.h"

// Pool threads keep rewriting their slot paths while another thread reads them: every read is one whole
// path that was written, never a mix of two.
TEST(ImportSlotsThreads, ReadsSeeWholePaths) {
    ImportThreadSlots slots;
    slots.Reset(1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (DWORD t = 2; t <= 6; ++t) {
        writers.emplace_back([&, t] {
            const int slot = slots.RegisterPoolThread(t);
            const std::string a(200, static_cast<char>('a' + t)), b(100, static_cast<char>('A' + t));
            for (int i = 0; !stop; ++i)
                slots.SetPath(slot, (i % 2 ? a : b).c_str());
        });
    }
    char path[4096];
    for (int i = 0; i < 20000; ++i) {
        const DWORD t = 2 + static_cast<DWORD>(i % 5);
        if (!slots.FindPath(t, path, sizeof(path))) continue;
        const std::size_t length = std::strlen(path);
        ASSERT_TRUE(length == 200 || length == 100) << length;
        ASSERT_EQ(std::string(length, path[0]), std::string(path));
    }
    stop = true;
    for (auto& w : writers)
        w.join();
}
