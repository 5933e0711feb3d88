/*
 * Collects an error reply from the XML parser's handler calls: four known elements go to their own
 * fields, cut at a limit, and the others become name and value pairs in a bounded area. Too much
 * text is dropped without failing, so the handler answers OK whatever the contents, and CodeStatus
 * translates the code afterwards.
 */
#include "cloud/s3/S3ErrorReader.h"

#include <algorithm>

namespace cloud::s3 {
namespace {

// Appends a piece of an element's text, cut at the field's limit.
void AppendCut(std::optional<std::string>& field, std::string_view text) {
    if (!field) field.emplace();
    const size_t room = kMaxErrorTextCharacters - std::min(field->size(), kMaxErrorTextCharacters);
    field->append(text.substr(0, room));
}

}  // namespace

// The handler holds this, so the reader must stay at one address while it is fed.
S3ErrorReader::S3ErrorReader()
    : parser_([this](std::string_view path, const char* text, size_t length) {
          return OnElement(path, text, length);
      }) {}

S3Status S3ErrorReader::OnElement(std::string_view path, const char* text, size_t length) {
    if (!text) return S3Status::OK;  // element ends carry nothing here
    const std::string_view piece(text, length);
    if (path == "Error/Code")
        AppendCut(code_, piece);
    else if (path == "Error/Message")
        AppendCut(info_.message, piece);
    else if (path == "Error/Resource")
        AppendCut(info_.resource, piece);
    else if (path == "Error/FurtherDetails")
        AppendCut(info_.furtherDetails, piece);
    else if (path.starts_with("Error/"))
        AddExtraDetail(path.substr(6), piece);
    return S3Status::OK;
}

void S3ErrorReader::AddExtraDetail(std::string_view name, std::string_view text) {
    if (extraAreaFull_) return;
    auto& details = info_.extraDetails;
    // Text can come in several pieces; the same name as the last pair means one more piece of it.
    if (!details.empty() && details.back().name == name) {
        if (extraCharacters_ + text.size() > kMaxErrorExtraDetailCharacters) {
            // The pair being written does not fit: it is dropped whole.
            extraCharacters_ -= details.back().name.size() + details.back().value.size();
            details.pop_back();
            // Closes the area for good, or the rest of this element would start a new pair with a
            // truncated value.
            extraAreaFull_ = true;
            return;
        }
        details.back().value += text;
        extraCharacters_ += text.size();
        return;
    }
    if (details.size() == kMaxErrorExtraDetails) return;
    if (extraCharacters_ + name.size() + text.size() > kMaxErrorExtraDetailCharacters) {
        extraAreaFull_ = true;
        return;
    }
    details.push_back({std::string(name), std::string(text)});
    extraCharacters_ += name.size() + text.size();
}

S3Status S3ErrorReader::CodeStatus(S3Status fallback) const {
    return code_ ? ServiceErrorCodeToStatus(*code_) : fallback;
}

}  // namespace cloud::s3
