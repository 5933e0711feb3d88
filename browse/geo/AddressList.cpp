/*
 * Turns the text of an address search into records and stores them as locations. ParseAddressList
 * walks the text with one position that NextField moves past each separator, and StoreAddressList
 * saves the resulting records in order inside a single transaction. The order matters, because the
 * first record alone is stored hidden and is kept out of the returned list.
 */
#include "browse/geo/AddressList.h"

#include <climits>
#include <optional>

#include "core/db/LibraryContext.h"
#include "core/services/TextFormat.h"

namespace {

constexpr std::string_view kSeparator = ";;";

// atoi's reading: leading blanks, a sign and digits; saturated where atoi's result would be undefined.
int ParseInteger(std::string_view text) {
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string_view::npos) return 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stops before the long long can overflow. INT_MAX + 1 itself is let through so that
        // -2147483648 is read exactly; larger values are cut to the int limits below.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ParseNumber(std::string_view text) {
    // The view need not end in a null character, so it is copied into a string first.
    return ParseDouble(std::string(text).c_str());
}

// The field at the position up to its separator, moving the position behind it; nothing without one.
std::optional<std::string_view> NextField(std::string_view text, size_t& position) {
    const size_t end = text.find(kSeparator, position);
    // The position stays put on failure, which lets the caller still read the rest of the text as
    // the last field.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = text.substr(position, end - position);
    position = end + kSeparator.size();
    return field;
}

}  // namespace

std::vector<AddressRecord> ParseAddressList(std::string_view text) {
    std::vector<AddressRecord> records;
    size_t position = 0;
    while (position < text.size()) {
        const auto name = NextField(text, position);
        const auto longitude = name ? NextField(text, position) : std::nullopt;
        const auto latitude = longitude ? NextField(text, position) : std::nullopt;
        if (!latitude) break;
        AddressRecord record;
        record.name = std::string(*name);
        record.longitude = ParseNumber(*longitude);
        record.latitude = ParseNumber(*latitude);
        const auto accuracy = NextField(text, position);
        // "A;;10.5;;48.2;;8" has no separator after the 8, so the rest of the text is the accuracy
        // and the loop ends. If nothing follows the latitude's separator, the accuracy is 0.
        record.accuracy = ParseInteger(accuracy ? *accuracy : text.substr(position));
        records.push_back(std::move(record));
        if (!accuracy) break;
    }
    return records;
}

std::vector<LocationInfo> StoreAddressList(CLibraryContext& library, std::string_view text) {
    std::vector<LocationInfo> listed;
    const std::vector<AddressRecord> records = ParseAddressList(text);
    auto* table = static_cast<CLocationTable*>(library.GetTable("Tbl_Location", FALSE));
    if (records.empty() || !table) return listed;
    CTransactionScope transaction(&library, library.GetConnection(FALSE));
    if (!transaction.Ok()) return listed;
    bool first = true;
    for (const AddressRecord& record : records) {
        LocationInfo location;
        location.name = record.name;
        location.longitude = record.longitude;
        location.latitude = record.latitude;
        location.accuracy = record.accuracy;
        // The flag is cleared after the first record whatever its save returned, so a later record
        // is never hidden in its place.
        location.status = first ? LocationInfo::kHidden : 0;
        const int saved = table->SaveLocation(&location);
        if (!first && saved == 1) listed.push_back(std::move(location));
        first = false;
    }
    // If the transaction does not finish, the collected entries must not be reported as stored.
    if (!transaction.Finish(true)) listed.clear();
    return listed;
}
