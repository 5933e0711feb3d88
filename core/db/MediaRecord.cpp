/*
 * Copies the file facts from one medium record to another and shortens text to a byte limit at a
 * character boundary.
 */
#include "core/db/MediaRecord.h"

void CMediaRecord::CopyFrom(const CMediaRecord* other) {
    if (!other) return;
    mediaId = other->mediaId;
    firstValue = other->firstValue;
    mediaType = other->mediaType;
    fileType = other->fileType;
    fileSize = other->fileSize;
    width = other->width;
    height = other->height;
    depth = other->depth;
    av = other->av;
    // An empty source title leaves the present one in place.
    if (!other->title.empty()) title = other->title;
    path = other->path;
    createTime = other->createTime;
    modifyTime = other->modifyTime;
}

std::string CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // text[end] is the first byte dropped: "aé" (3 bytes) cut to 2 steps back to 1 and gives "a".
    size_t end = maxBytes;
    // Step back over continuation bytes so the cut lands on a character boundary.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}
