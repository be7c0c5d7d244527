#pragma once
// One record picked in a lookup window: Number (the long code), Name, Detail (True for a
// record that is no group of others), ItemID, and Properties(field) for every column read
// (FItemID, FNumber, FShortNumber, FName ...). Its default member Value(field) does the same
// as Properties, so a record can be read as rec("FNumber").
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class NamedValues;

class LookupRecord : public DispatchObject {
public:
    explicit LookupRecord(std::shared_ptr<NamedValues> fields);
    std::string ClassName() const override { return "LookupRecord"; }

    // The field's value; Empty for a field the record lacks.
    Variant Property(const std::string& field) const;
    std::string Number() const;
    bool Detail() const;

private:
    std::shared_ptr<NamedValues> m_fields;
};
