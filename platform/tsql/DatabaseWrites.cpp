#include "platform/tsql/DatabaseWrites.h"

#include "platform/tsql/Catalog.h"
#include "platform/tsql/Parser.h"

namespace tsql {

namespace {

bool IsPermanent(const std::string& name) {
    return !name.empty() && name[0] != '#';
}

// The table an UPDATE or DELETE names, when it names it by an alias of its FROM list.
const TableRef* FindAlias(const std::vector<TableRefPtr>& from, const std::string& alias) {
    for (const auto& ref : from) {
        if (!ref) {
            continue;
        }
        if (ref->kind == TableRef::Kind::Join) {
            if (const TableRef* found = FindAlias({ref->left, ref->right}, alias)) {
                return found;
            }
        } else if (!ref->alias.empty() && Catalog::Lower(ref->alias) == alias) {
            return ref.get();
        }
    }
    return nullptr;
}

bool Writes(const Stmt& s) {
    switch (s.kind) {
    case StmtKind::Select:
        return s.select && !s.select->parts.empty() && IsPermanent(s.select->parts[0].into);
    case StmtKind::Insert:
    case StmtKind::CreateTable:
    case StmtKind::AlterAdd:
    case StmtKind::CreateIndex:
    case StmtKind::Truncate:
        return IsPermanent(s.table);
    case StmtKind::Update:
    case StmtKind::Delete: {
        const TableRef* target = FindAlias(s.from, Catalog::Lower(s.table));
        if (!target) {
            return IsPermanent(s.table);
        }
        // An alias of a derived table changes the table underneath: the analysis cannot see
        // which, so it counts as a write.
        return target->kind != TableRef::Kind::Table || IsPermanent(target->name);
    }
    case StmtKind::DropTable:
        for (const auto& name : s.columns) {
            if (IsPermanent(name)) {
                return true;
            }
        }
        return false;
    case StmtKind::Block:
        return DatabaseWrites::MayWrite(s.body);
    case StmtKind::If:
    case StmtKind::While:
        return (s.thenStmt && Writes(*s.thenStmt)) || (s.elseStmt && Writes(*s.elseStmt));
    case StmtKind::Exec:
        if (s.value && s.value->kind == ExprKind::String) {
            try {
                return DatabaseWrites::MayWrite(Parser::ParseBatch(s.value->text));
            } catch (...) {
                return false; // the EXEC fails when it runs, before it changes anything
            }
        }
        return true;
    default:
        return false;
    }
}

} // namespace

bool DatabaseWrites::WritesItself(const Stmt& statement) {
    switch (statement.kind) {
    case StmtKind::Block:
    case StmtKind::If:
    case StmtKind::While:
    case StmtKind::Exec:
        return false;
    default:
        return Writes(statement);
    }
}

bool DatabaseWrites::MayWrite(const std::vector<StmtPtr>& statements) {
    for (const auto& s : statements) {
        if (s && Writes(*s)) {
            return true;
        }
    }
    return false;
}

} // namespace tsql
