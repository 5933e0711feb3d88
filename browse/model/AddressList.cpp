/*
 * Turns the posted text into location records and saves them in one transaction. StoreAddressList
 * parses the whole text before the transaction begins, so a text cut off in the middle just gives
 * fewer records. The caller's list is touched only after the transaction has finished well, so it
 * does not gain records that were not kept.
 */
#include "browse/model/AddressList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/db/LibraryContext.h"

namespace {

constexpr std::string_view kSeparator = ";;";

// The field at the front of text up to the next separator, which is skipped; nothing when there is none.
std::optional<std::string> TakeField(std::string_view& text) {
    // Without a separator the text stays as it was; ParseAddressList relies on this to read the
    // last accuracy from what is left.
    const std::size_t end = text.find(kSeparator);
    if (end == std::string_view::npos) return std::nullopt;
    std::string field(text.substr(0, end));
    text.remove_prefix(end + kSeparator.size());
    return field;
}

int ReadInteger(const std::string& field) {
    // A field without digits gives 0. long can be wider than int, so a huge number is clamped
    // before the cast.
    const long value = std::strtol(field.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

std::vector<LocationInfo> ParseAddressList(std::string_view text) {
    std::vector<LocationInfo> records;
    while (true) {
        const auto name = TakeField(text);
        // A field is taken only when the one before it was found, so testing latitude covers all
        // three.
        const auto longitude = name ? TakeField(text) : std::nullopt;
        const auto latitude = longitude ? TakeField(text) : std::nullopt;
        if (!latitude) break;
        LocationInfo record;
        record.name = *name;
        record.longitude = std::strtod(longitude->c_str(), nullptr);
        record.latitude = std::strtod(latitude->c_str(), nullptr);
        record.status = records.empty() ? LocationInfo::kHidden : 0;
        const auto accuracy = TakeField(text);
        // For "A;;8.5;;47.3;;4" no separator follows the 4, so the rest of the text is the
        // accuracy and the loop ends after this record.
        record.accuracy = ReadInteger(accuracy ? *accuracy : std::string(text));
        records.push_back(std::move(record));
        if (!accuracy) break;
    }
    return records;
}

int StoreAddressList(std::string_view text, CLocationTable* table, std::vector<LocationInfo>* listed) {
    if (!table) return -1;
    std::vector<LocationInfo> records = ParseAddressList(text);
    CTransactionScope transaction(table->GetLibrary(), table->GetConnection());
    if (!transaction.Ok()) return -1;
    int stored = 0;
    std::vector<LocationInfo> shown;
    for (LocationInfo& record : records) {
        const int saved = table->SaveLocation(&record);
        if (saved >= 0) ++stored;
        // The first record is told by its address, not its name, so a later record of the same
        // name can still be listed.
        if (saved == 1 && &record != &records.front()) shown.push_back(record);
    }
    if (!transaction.Finish(true)) return -1;
    if (listed) listed->insert(listed->end(), shown.begin(), shown.end());
    return stored;
}
