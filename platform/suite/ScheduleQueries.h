#pragma once
// Members of the shop-floor middle tier (`NorvMShopRpt.data`) that the production schedule's
// filter dialog asks for empty bounds:
//   GetMinValue(ctx, kind, field, condition)  the smallest value of the field among the rows
//   GetMaxValue(ctx, kind, field, condition)  of the kind's table that meet the condition
//                                             (empty: all rows); Null when there is none.
// Kinds: 0 task orders (ICMO), 2 departments (t_Department), 4 items (t_ICItem). The field
// must be a plain column name and the condition a plain condition (no statement separator,
// comment or second statement); anything else is refused before it reaches the database.
#include <string>

namespace ScheduleQueries {

// The query a member runs ("MIN" or "MAX"); raises 5 for an unknown kind or a field or
// condition of another form.
std::string BoundQuery(const std::string& aggregate, long kind, const std::string& field,
                       const std::string& condition);

// Adds the two members to the middle tier (ShopData) for its later objects.
void Register();

} // namespace ScheduleQueries
