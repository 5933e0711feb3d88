/*
 * Sorts SQLite result codes into a few kinds of failure, words them for the user and records them
 * per thread. NoteDbFailure stores a failure as the thread's last one and then offers it to each
 * open watch, from the innermost outwards. The watches form a linked list through m_outer, which
 * the constructor extends and the destructor shortens. Both list head and last failure are
 * thread-local, so no lock is needed.
 */
#include "core/db/DbStatus.h"

#include <sqlite3.h>

#include <cassert>

#include "core/db/CppSQLite3.h"

namespace {

thread_local DbFailureWatch* t_innermostWatch = nullptr;
thread_local DbFailure t_lastFailure;

}  // namespace

DbStatus DbStatusOf(int resultCode) {
    // Tested before the mask, which would turn 1000 into 232.
    if (resultCode == CPPSQLITE_ERROR) return DbStatus::Other;
    // For example, SQLITE_IOERR_WRITE is 778, and its low byte is 10, SQLITE_IOERR.
    switch (resultCode & 0xFF) {  // the primary code of an extended one
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return DbStatus::Ok;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbStatus::Busy;
        case SQLITE_FULL:
            return DbStatus::Full;
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return DbStatus::IoError;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DbStatus::Corrupt;
        default:
            return DbStatus::Other;
    }
}

DbFailure DbFailureOf(int resultCode) {
    return {DbStatusOf(resultCode), resultCode};
}

std::string DbFailure::Text() const {
    switch (status) {
        case DbStatus::Ok:
        case DbStatus::None:
            return {};
        case DbStatus::Busy:
            return "the library is in use by another program";
        case DbStatus::Full:
            return "disk full";
        case DbStatus::IoError:
            if ((code & 0xFF) == SQLITE_READONLY) return "the library is read-only";
            // A file that may not grow (a quota, a size limit) fails its write rather than reporting a full
            // disk.
            return "disk full or not writable";
        case DbStatus::Corrupt:
            return "the library file is damaged";
        case DbStatus::Other:
            break;
    }
    // SQLite has no text of its own for the wrapper's code, and for SQLITE_OK it would say "not an
    // error".
    return code == CPPSQLITE_ERROR || code == SQLITE_OK ? "the library could not be written"
                                                        : sqlite3_errstr(code);
}

std::string FailureSentence(const std::string& what, const DbFailure& failure) {
    return what + ": " + failure.Text() + ".";
}

void NoteDbFailure(int resultCode) {
    const DbFailure failure = DbFailureOf(resultCode);
    if (!failure.Failed()) return;
    t_lastFailure = failure;
    // The walk does not stop at a watch that already has a failure, because one further out may
    // have been Reset.
    for (DbFailureWatch* watch = t_innermostWatch; watch; watch = watch->m_outer)
        if (!watch->m_first.Failed()) watch->m_first = failure;
}

DbFailure LastDbFailure() {
    return t_lastFailure;
}

DbFailureWatch::DbFailureWatch() : m_outer(t_innermostWatch) {
    t_innermostWatch = this;
}

DbFailureWatch::~DbFailureWatch() {
    // Watches end in the reverse order of their making (they live on the stack of this thread).
    assert(t_innermostWatch == this);
    t_innermostWatch = m_outer;
}
