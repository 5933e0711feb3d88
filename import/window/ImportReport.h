// What an import did not take, gathered while it runs and told when it ends: the files skipped with their
// reasons, and the media the library could not store.
#pragma once

#include <string>
#include <vector>

#include "import/ImportMessages.h"

class ImportReport {
  public:
    // The box names at most this many files; the whole list then goes to a file.
    static constexpr std::size_t kListedFiles = 15;

    void Add(SkippedFile file) { m_skipped.push_back(std::move(file)); }
    // The library could not store that many media, for the reason given ("disk full").
    void SetNotStored(int count, std::string reason);
    // The import ended early: `source.path` names what it read from (a device's label), `source.reason` why.
    void SetEndedEarly(SkippedFile source) { m_endedEarly = std::move(source); }

    bool Empty() const { return m_skipped.empty() && m_notStored <= 0 && m_endedEarly.path.empty(); }
    const std::vector<SkippedFile>& Skipped() const { return m_skipped; }

    // The end of the import in words: why it ended early, the media imported, the files not imported counted
    // by reason, then the files with their reasons (the first kListedFiles; the rest are in `listFile` when
    // it is given).
    std::string Text(int imported, const std::string& listFile) const;
    // Every skipped file, one "path: reason" a line.
    std::string ListText() const;

  private:
    std::vector<SkippedFile> m_skipped;
    int m_notStored = 0;
    std::string m_notStoredReason;
    SkippedFile m_endedEarly;
};
