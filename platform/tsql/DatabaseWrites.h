#pragma once
// Whether a batch may change the database file's own tables (not only #temp tables), read
// from its syntax before it runs: such a batch takes the file's write lock at its start, so
// that two writers queue instead of both reading first and then refusing each other.
#include <vector>

#include "platform/tsql/Ast.h"

namespace tsql {

class DatabaseWrites {
public:
    // true when a statement inserts into, updates, deletes from, creates, drops, alters,
    // indexes or truncates a table that is not a #temp table (UPDATE and DELETE through an
    // alias are followed to the table), or selects INTO one. EXEC of text made at run time
    // may do anything and counts as a write; EXEC of a literal is read like the batch.
    static bool MayWrite(const std::vector<StmtPtr>& statements);
    // The same for one statement as it runs, leaving out what it runs in turn (the body of a
    // block, IF or WHILE, the text of an EXEC), which is asked of as it comes.
    static bool WritesItself(const Stmt& statement);
};

} // namespace tsql
