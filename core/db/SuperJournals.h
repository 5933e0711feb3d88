// Super-journal files ("<database>-mj<digits>") that SQLite writes while one transaction commits to several
// databases of a connection (mmdb with thumbdb, webdb with mmdb). A process killed in that moment leaves the
// file behind, and nothing else ever removes it.
#pragma once

#include <string>

#include "core/db/CppSQLite3.h"

// Removes the super-journals of the connection's main database (mainPath) that no commit can still need: only
// while the connection holds the exclusive lock of every database it has open, which it takes only after
// rolling back any hot journal that names such a file, and which no other connection can hold in the middle
// of a commit. Does nothing when the lock cannot be had at once or a transaction is open. The number removed.
int RemoveStaleSuperJournals(CppSQLite3DB* db, const std::string& mainPath);
