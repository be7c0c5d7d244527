#pragma once
// The suite's resource browser (`NorvResources.Browser`): a modal list of the resources
// (machines, lines) of the production database. ShowType, ShowMode, Filter (the caller's SQL
// condition on the resources, whose type column is FType) are set before Show; Result is the
// picked record (read as Result("FNumber")), Nothing when the user cancelled.
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class LookupRecord;

class ResourceBrowser : public DispatchObject {
public:
    ResourceBrowser();
    std::string ClassName() const override { return "Browser"; }

    void Show();
    const std::shared_ptr<LookupRecord>& Result() const { return m_result; }

private:
    int16_t m_iShowType = 0;
    int16_t m_iShowMode = 0;
    std::string m_sFilter;
    std::shared_ptr<LookupRecord> m_result;
};
