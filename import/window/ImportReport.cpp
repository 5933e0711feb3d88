/*
 * Turns what an import gathered into text for the user, in a fixed order: an early end, the
 * imported count, the media not stored, then the skipped files by reason and by path. Text stops
 * after a limited number of files and can point to a list file, which the caller must supply;
 * ListText gives the lines without that limit.
 */
#include "import/window/ImportReport.h"

#include <utility>

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void ImportReport::SetNotStored(int count, std::string reason) {
    m_notStored = count;
    m_notStoredReason = std::move(reason);
}

std::string ImportReport::Text(int imported, const std::string& listFile) const {
    std::string text;
    if (!m_endedEarly.path.empty())
        text += "The import from \"" + m_endedEarly.path + "\" ended early: " + m_endedEarly.reason + ".\n";
    // A negative count is told as 0, since the cast to size_t would turn -1 into a huge number.
    text +=
        Counted(static_cast<std::size_t>(imported > 0 ? imported : 0), "medium", "media") + " imported.\n";
    if (m_notStored > 0) {
        text += Counted(static_cast<std::size_t>(m_notStored), "medium", "media") +
                " could not be stored in the library: " + m_notStoredReason + ".\n";
    }
    if (m_skipped.empty()) return text;
    // The reasons in the order they first came, each with its count.
    std::vector<std::pair<std::string, std::size_t>> reasons;
    for (const SkippedFile& file : m_skipped) {
        auto known = reasons.begin();
        // A linear search keeps first-come order, which a sorted map would lose: skips for reasons
        // A, B, A give "2 A" and then "1 B".
        while (known != reasons.end() && known->first != file.reason)
            ++known;
        if (known == reasons.end()) {
            reasons.emplace_back(file.reason, 1);
        } else {
            ++known->second;
        }
    }
    text += Counted(m_skipped.size(), "file was", "files were") + " not imported:\n";
    for (const auto& [reason, count] : reasons)
        text += "    " + std::to_string(count) + " " + reason + "\n";
    text += "\n";
    for (std::size_t i = 0; i < m_skipped.size() && i < kListedFiles; ++i)
        text += m_skipped[i].path + ": " + m_skipped[i].reason + "\n";
    // With 20 skipped files, 15 are listed above and this line says "... and 5 more".
    if (m_skipped.size() > kListedFiles) {
        text += "... and " + std::to_string(m_skipped.size() - kListedFiles) + " more";
        text += listFile.empty() ? std::string(".\n") : ", all listed in " + listFile + "\n";
    }
    return text;
}

std::string ImportReport::ListText() const {
    std::string text;
    for (const SkippedFile& file : m_skipped)
        text += file.path + ": " + file.reason + "\n";
    return text;
}
