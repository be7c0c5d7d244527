#pragma once
// The suite's bill lookup (`NorvClassLookUp.BillLookUp`): a modal list of the bills of a class
// (1007105 subcontract orders) limited by its data service's LinkFilter; Lookup answers True
// when the user took a row, and vectReturn is then the ItemList of the rows taken, each read
// by Value("FInterID") (also "FBillNo", "FDate").
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class ItemList;

class BillLookUp : public DispatchObject {
public:
    BillLookUp();
    std::string ClassName() const override { return "BillLookUp"; }

    bool Lookup();
    const std::shared_ptr<ItemList>& vectReturn() const { return m_picked; }

private:
    int32_t m_lClassTypeID = 0;
    bool m_bMultiRows = false;
    ObjectRef m_dataSrv;
    std::shared_ptr<ItemList> m_picked;
};
