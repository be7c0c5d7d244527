#pragma once
// An expression of an emitted statement with its names resolved: columns are (source,
// column) pairs of the query being run, and every node knows what SQLite would apply to it
// (the affinity before a comparison, the collation of a comparison), so that evaluating it
// gives what SQLite gives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/FunctionContext.h"
#include "platform/tsql/SqlValue.h"
#include "platform/tsql/native/Affinity.h"
#include "platform/tsql/native/Relation.h"

namespace tsql::native {

enum class ExprOp : uint8_t {
    Column, // source, column
    RowId,  // source
    Const,  // value
    Param,  // index
    AggRef, // index: the value of an aggregate of the current group
    Negate, // 0 - args[0]
    BitNot,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    Remainder,
    Concat,
    BitAnd,
    BitOr,
    ShiftLeft,
    ShiftRight,
    Compare, // compare: Eq Ne Lt Le Gt Ge Is IsNot; affinity, collation
    And,
    Or,
    IsNull,  // negated: IS NOT NULL
    Case,    // [operand] when then ... [else]
    Cast,    // affinity: the target's
    Builtin, // builtin
    Native,  // function
    InList,  // args[0] [NOT] IN (args[1..]); affinity, collation
    InSet,   // args[0] [NOT] IN (select): the subquery's values in `set`; affinity, collation
    Raise,   // raises error value.i with the description `text` when evaluated
};

enum class CompareOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge, Is, IsNot };

enum class BuiltinFn : uint8_t { Round, IfNull, Coalesce, NullIf, Abs, Lower, Upper, LTrim, RTrim };

// The values of an uncorrelated IN (select), read once: the comparison's affinity applied to
// each, in SQLite's order under the comparison's collation, NULLs left out.
struct InSetValues {
    std::vector<SqlValue> values;
    std::vector<std::unique_ptr<std::string>> texts; // texts made by the affinity
    bool hasNull = false;
};

struct BoundExpr;
using BoundExprPtr = std::unique_ptr<BoundExpr>;

struct BoundExpr {
    ExprOp op = ExprOp::Const;
    CompareOp compare = CompareOp::Eq;
    BuiltinFn builtin = BuiltinFn::Round;
    Affinity affinity = Affinity::None;      // Compare / InList: applied to the operands
    Collation collation = Collation::Binary; // Compare / InList / Builtin NullIf
    bool negated = false;
    bool hasOperand = false;
    bool hasElse = false;
    // An integer literal is a constant truth for SQLite: 0 false, 1 true, -1 neither.
    int8_t literalTruth = -1;
    uint16_t source = 0;
    uint16_t column = 0;
    uint32_t index = 0;
    SqlValue value; // Const (a text points into `text`)
    std::string text;
    NativeFunction function = nullptr;
    std::vector<BoundExprPtr> args;
    std::shared_ptr<const InSetValues> set; // InSet

    // What SQLite knows of the expression when it is an operand: its affinity and the
    // collation it carries (explicit when it comes from a COLLATE).
    Affinity ownAffinity = Affinity::None;
    Collation ownCollation = Collation::Binary;
    bool hasOwnCollation = false;
    bool explicitCollation = false;
};

} // namespace tsql::native
