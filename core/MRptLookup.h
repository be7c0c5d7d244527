#pragma once
// Base-data and bill lookups: which of the suite's lookup windows to open, with which
// arguments; the windows answer what the user picked. None passes the host context.
#include "platform/automation/DispatchObject.h"

#include <cstdint>
#include <memory>
#include <string>

class ItemList;
class NamedValues;

// Opens the base-data lookup of a kind and gives its result (ReturnOK, ReturnObject with
// Number, Detail, Properties("FShortNumber")), or Nothing for a kind without a lookup:
// 1-5, 8, 14 items and other base data (options "BeShortNumber" = not g_bLongNumber,
// "GetDataType", "Search"); 7 units (Extra is the unit group); 20-129 and 131-999
// sub-messages; 12 currencies; 130 settlement types; 13 accounts; -102 and -103 the resource
// browser (ShowType 1 and 0, Extra its filter; the browser's Result is answered). Spare is
// not read. Errors reach the caller.
ObjectRef LookupBaseData(int32_t TypeID, const std::string& Search, const std::string& Extra,
                         int32_t DataType, int32_t Spare = 0);

// Opens the bill list of a bill class, with its filter window first when ShowBillFilter, and
// gives the rows the user took (each read by Value("FInterID")), or nullptr when the user
// cancelled. After a confirmed pick PageFlag becomes True when the chosen pages do not
// include ",2,". Every error is shown in the message box and gives nullptr.
std::shared_ptr<ItemList> BillLookup(int32_t ClassTypeID, bool ShowBillFilter, bool& PageFlag,
                                     const std::string& LinkFilter,
                                     const std::shared_ptr<NamedValues>& CondExt, bool MultiRows);

// The process's one lookup object (`DralGLView.GLView`), made on first use.
ObjectRef GetGLView();
// A new rights object (`DralGLView.GLData`) at every call.
ObjectRef NewGLData();
// Drops the cached lookup object (a new host session in the same process; tests).
void ResetLookupServices();
