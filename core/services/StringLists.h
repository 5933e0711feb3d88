// Splitting texts into owning lists of heap-copied texts.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "core/services/PtrSlotArray.h"

// The parts between separators in order, empty ones included; a separator at the very end adds no empty last
// part, and an empty text gives one empty part. Null when the list cannot be allocated.
std::unique_ptr<CStringSlotArray> SplitString(const char* text, char separator);

// Views of the parts between separators in order, empty ones included, a separator at the end adding an
// empty last part; a text without the separator is one part.
std::vector<std::string_view> SplitView(std::string_view text, char separator);

// The names of the import dialog's multi-file box: with a double quote in the text, every text between a
// pair of quotes (an unpaired last quote ends the scan); otherwise the space-separated parts longer than 3
// characters. Null when the list cannot be allocated.
std::unique_ptr<CStringSlotArray> SplitFileNameList(const char* text);
