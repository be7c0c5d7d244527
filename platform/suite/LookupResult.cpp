#include "platform/suite/LookupResult.h"

#include "platform/suite/LookupRecord.h"

LookupResult::LookupResult(std::shared_ptr<LookupRecord> picked) : m_picked(std::move(picked)) {
    DefineProperty("ReturnOK", [this] { return Variant(ReturnOK()); });
    DefineProperty("ReturnObject",
                   [this] { return m_picked ? Variant(m_picked) : Variant::Nothing(); });
}
