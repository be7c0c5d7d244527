#pragma once
// The data service of a bill class (`NorvClassTpl.DataSrv`): the class, the conditions of its
// bill list (LinkFilter, an SQL condition on the class's table; dctConditionExtHide), and the
// filter chosen in its filter window (Filter: set as an object, read by key, e.g.
// Filter("SelectPage")). ShowFilter shows the filter window and answers True when confirmed.
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class NamedValues;

class DataSrv : public DispatchObject {
public:
    DataSrv();
    std::string ClassName() const override { return "DataSrv"; }

    int32_t ClassTypeID() const { return m_lClassTypeID; }
    const std::string& LinkFilter() const { return m_sLinkFilter; }
    const ObjectRef& FilterObject() const { return m_filter; }
    bool ShowFilter();

private:
    int32_t m_lClassTypeID = 0;
    ObjectRef m_conditionExtHide;
    ObjectRef m_filter;
    std::string m_sLinkFilter;
};
