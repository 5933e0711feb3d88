// What a library database operation came to: a value, no such row, or the kind of failure that stopped it.
// The table operations keep their BOOL/0/-1 failure values; a caller that must tell "not found" from a full
// disk or a damaged file asks a DbFailureWatch opened around the calls, or uses a checked form (DbTry).
#pragma once

#include <string>
#include <utility>

enum class DbStatus {
    Ok,       // done (a lookup found its row)
    None,     // a lookup found no row; nothing failed
    Busy,     // another connection held the lock longer than the wait
    Full,     // the disk or the database's size limit is full
    IoError,  // the file could not be read or written (a size limit, a read-only or vanished file)
    Corrupt,  // the file is damaged or is not a database
    Other,    // any other failure (a constraint, a missing table, out of memory)
};

// The kind of a SQLite result code (primary or extended) or of the wrapper's own CPPSQLITE_ERROR.
DbStatus DbStatusOf(int resultCode);

// A failure as the user is told of it.
struct DbFailure {
    DbStatus status = DbStatus::Ok;
    int code = 0;  // the result code it came from

    bool Failed() const { return status != DbStatus::Ok && status != DbStatus::None; }
    // The reason in the user's words: "disk full", "the library file is damaged", ...; empty when nothing
    // failed.
    std::string Text() const;
};

DbFailure DbFailureOf(int resultCode);

// "<what>: <reason>." for the user, e.g. "The tag could not be attached: disk full."
std::string FailureSentence(const std::string& what, const DbFailure& failure);

// A value with the status of the operation that gave it; value is default-made unless status is Ok.
template <typename T>
struct DbResult {
    DbStatus status = DbStatus::Ok;
    T value{};

    bool Found() const { return status == DbStatus::Ok; }
    bool Failed() const { return status != DbStatus::Ok && status != DbStatus::None; }
};

// Records a database failure that an operation turned into its failure value: it becomes the thread's last
// failure and the first of every open DbFailureWatch of the thread that has none yet.
void NoteDbFailure(int resultCode);
// The last failure recorded on this thread (status Ok when none yet).
DbFailure LastDbFailure();

// Watches the database operations this thread runs while it lives: the first failure among them, which is
// the cause (a clean-up that fails after it reports a failure of its own). Watches nest; each sees the
// failures made while it is open.
class DbFailureWatch {
  public:
    DbFailureWatch();
    ~DbFailureWatch();
    DbFailureWatch(const DbFailureWatch&) = delete;
    DbFailureWatch& operator=(const DbFailureWatch&) = delete;

    const DbFailure& First() const { return m_first; }
    bool Failed() const { return m_first.Failed(); }
    // Forgets what was seen so far.
    void Reset() { m_first = {}; }

  private:
    friend void NoteDbFailure(int resultCode);

    DbFailureWatch* m_outer;
    DbFailure m_first;
};

// The checked form of a call whose signature gives only success or failure (a BOOL, an id of 0): status Ok
// when done is true of its result, else the first failure the call met, else None (no row to act on).
template <typename Call, typename Done>
DbFailure CheckedDbCall(Call&& call, Done&& done) {
    DbFailureWatch watch;
    if (done(call())) return {DbStatus::Ok, 0};
    return watch.Failed() ? watch.First() : DbFailure{DbStatus::None, 0};
}

template <typename Call>
DbFailure CheckedDbCall(Call&& call) {
    return CheckedDbCall(std::forward<Call>(call),
                         [](const auto& result) { return static_cast<bool>(result); });
}
