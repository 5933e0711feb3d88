/*
 * Takes an exclusive transaction without waiting, deletes the regular files beside the database
 * whose names start with its file name plus "-mj", and then gives the lock back.
 */
#include "core/db/SuperJournals.h"

#include <filesystem>
#include <system_error>

#include "core/db/Table.h"

int RemoveStaleSuperJournals(CppSQLite3DB* db, const std::string& mainPath) {
    if (!db || !db->Handle() || db->m_bInTransaction || mainPath.empty()) return 0;
    namespace fs = std::filesystem;
    const fs::path main(mainPath);
    const std::string prefix = main.filename().string() + "-mj";
    // Another process at work on the library keeps its files: no waiting for it at start-up.
    const int timeout = db->BusyTimeout();
    db->SetBusyTimeout(0);
    const bool locked = DbGuard(false, [&] {
        db->Execute("begin exclusive transaction;");
        return true;
    });
    db->SetBusyTimeout(timeout);
    if (!locked) return 0;
    int removed = 0;
    std::error_code error;
    // A bare file name has no parent path; its folder is the current one.
    const fs::path folder = main.has_parent_path() ? main.parent_path() : fs::path(".");
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix) || !entry->is_regular_file(error)) continue;
        std::error_code removeError;
        if (fs::remove(entry->path(), removeError)) ++removed;
    }
    // Nothing was written, so the rollback only ends the transaction, which has to last until the
    // files are gone.
    DbGuard(false, [&] {
        db->Execute("rollback transaction;");
        return true;
    });
    return removed;
}
