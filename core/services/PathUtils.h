// Path helpers. Paths are UTF-8 with "/" separators; Windows-style paths ("D:\a\b") are accepted wherever the
// platform layer maps drive letters.
#pragma once
#include <cstdint>

#include "platform/base/Types.h"

// Creates the folder and every missing parent, one level after another (after the drive prefix "X:\" or the
// root "/"); "already exists" on the way is ignored. The result is that of the last CreateDirectoryA, the
// one of the whole path (FALSE when it existed already). A null path gives FALSE.
BOOL CreateDirectoryChain(const char* path);

// Removes the last component in place, and then a trailing separator if one is left (the root "/" stays).
void StripFileName(char* path);

// `destination` (MAX_PATH bytes) = the folder of the module's file combined with `fileName`; true when the
// combination fitted. A null module means the program itself.
bool GetModuleFilePath(char* destination, HMODULE module, const char* fileName);

// The path in the form file-opening functions take (MAX_PATH bytes). Paths are UTF-8 throughout, so this is
// a bounded copy that never ends inside a UTF-8 sequence.
char* ToWidePath(const char* path, char* widePath);

// A table of `rows` row pointers into one 16-byte aligned block of rows x (rowBytes rounded up to 16) bytes,
// row i at i x the rounded row bytes. Null when either allocation fails. Free with FreeRowArray.
uint8_t** AllocRowArray(int rowBytes, int rows);
void FreeRowArray(uint8_t** rowArray);
