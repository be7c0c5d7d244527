#include "platform/tsql/SqlFunctions.h"
namespace tsql {
NativeFunction SqlFunctions::FindNative(std::string_view, int) { return nullptr; }
}
