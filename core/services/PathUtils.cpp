/*
 * Builds and trims paths for the platform calls and allocates row tables for two-dimensional byte
 * data. The path functions other than CreateDirectoryChain write into a buffer of the caller's,
 * which must be large enough since no size is passed. AllocRowArray and FreeRowArray form a pair:
 * the block's address is kept in entry 0 of the table, and the release depends on finding it
 * there.
 */
#include "core/services/PathUtils.h"

#include <cstring>
#include <string>

#include "core/services/AlignedAlloc.h"
#include "platform/base/Win32.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Index of the first character after the drive prefix or the root, or npos for a relative path.
size_t ChainStart(const std::string& path) {
    // The search yields the colon's index, so adding 2 skips the colon and its separator: "D:\a\b"
    // gives 1 + 2 = 3, the index of "a".
    const size_t drive = path.find(":\\") != std::string::npos ? path.find(":\\") : path.find(":/");
    if (drive != std::string::npos) return drive + 2;
    if (!path.empty() && IsSeparator(path[0])) return 1;
    return std::string::npos;
}

}  // namespace

BOOL CreateDirectoryChain(const char* path) {
    if (!path) return FALSE;
    const std::string whole(path);
    const size_t start = ChainStart(whole);
    if (start != std::string::npos) {
        for (size_t i = start; i < whole.size(); ++i) {
            // Cuts at the first separator of a run, so "/a//b" creates "/a" once and then the
            // whole path. The start is at least 1, which keeps i - 1 in range.
            if (IsSeparator(whole[i]) && !IsSeparator(whole[i - 1])) {
                CreateDirectoryA(whole.substr(0, i).c_str(), nullptr);
            }
        }
    }
    return CreateDirectoryA(whole.c_str(), nullptr);
}

void StripFileName(char* path) {
    if (!path) return;
    PathRemoveFileSpecA(path);
    const size_t length = std::strlen(path);
    if (length > 1 && IsSeparator(path[length - 1])) path[length - 1] = '\0';
}

bool GetModuleFilePath(char* destination, HMODULE module, const char* fileName) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, folder, MAX_PATH);
    // A length of 0 means failure and one of MAX_PATH means the name was truncated; a cut name
    // would yield the wrong folder.
    if (length == 0 || length >= MAX_PATH) return false;
    PathRemoveFileSpecA(folder);
    destination[0] = '\0';
    return PathCombineA(destination, folder, fileName) != nullptr;
}

char* ToWidePath(const char* path, char* widePath) {
    const std::string_view text = path ? path : "";
    // One byte of MAX_PATH is held back for the terminator; a null path becomes an empty text.
    const size_t length = platform::Utf8PrefixLength(text, MAX_PATH - 1);
    std::memcpy(widePath, text.data(), length);
    widePath[length] = '\0';
    return widePath;
}

uint8_t** AllocRowArray(int rowBytes, int rows) {
    if (rowBytes < 0 || rows < 0) return nullptr;
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 becomes 32, while
    // 32 stays 32.
    const size_t stride = (static_cast<size_t>(rowBytes) + 15) & ~size_t{15};
    const size_t blockBytes = stride * static_cast<size_t>(rows);
    // If the product wrapped around, dividing it by rows no longer gives the stride back. The test
    // on rows avoids dividing by zero.
    if (rows > 0 && blockBytes / static_cast<size_t>(rows) != stride) return nullptr;
    auto* block = static_cast<uint8_t*>(AlignedAlloc(blockBytes));
    // The table has at least one entry: entry 0 always holds the block so FreeRowArray can find it.
    const size_t entries = rows > 0 ? static_cast<size_t>(rows) : 1;
    auto** table = static_cast<uint8_t**>(AlignedAlloc(entries * sizeof(uint8_t*)));
    if (!block || !table) {
        AlignedFree(block);
        AlignedFree(table);
        return nullptr;
    }
    table[0] = block;
    for (int i = 1; i < rows; ++i)
        table[i] = block + static_cast<size_t>(i) * stride;
    return table;
}

void FreeRowArray(uint8_t** rowArray) {
    if (!rowArray) return;
    // The block must go first, because its address is read from the table. A caller that reorders
    // the row pointers must restore entry 0 before this call.
    AlignedFree(rowArray[0]);
    AlignedFree(rowArray);
}
