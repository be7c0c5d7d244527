#pragma once
// What a base-data lookup window answers: ReturnOK (the user picked a record and confirmed)
// and ReturnObject (the record, a LookupRecord; Nothing when none was picked).
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class LookupRecord;

class LookupResult : public DispatchObject {
public:
    explicit LookupResult(std::shared_ptr<LookupRecord> picked);
    std::string ClassName() const override { return "LookupResult"; }

    bool ReturnOK() const { return m_picked != nullptr; }
    const std::shared_ptr<LookupRecord>& ReturnObject() const { return m_picked; }

private:
    std::shared_ptr<LookupRecord> m_picked;
};
