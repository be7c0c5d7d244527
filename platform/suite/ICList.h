#pragma once
// The suite's bill list control (`NorvList.ICList`): lists the bills of a list id from the
// production database (36 task orders, 32 sales order lines, 603 completion report lines;
// ICListDefine may define further lists or redefine these), with the caller's SQL condition
// on the list's main table (alias v1), a find box in every list, and one or several rows
// chosen. FreeFilter is taken and kept; every list is searched freely, so that each picker
// offers the same parts whichever of its settings a dialog makes. The chosen rows come back
// as NamedValues with "FInterID" and "FEntryID" (whole numbers) and "FBillNo".
//
// Members: DestBillTransType, SystemName, ListShowStatus, SelectFlag, ListID, BaseInfo
// ("connection|user id|user name"), MultiSelect, CanSelectMultiRow, Filter, FreeFilter,
// LocalCnn, Embedded (properties); LoadList, Loaded, ListInfo (an ItemList whose item 1 has
// "FName", the list's name), CanSelect (a row is chosen), Selected, Release.
#include "platform/ui/ICListView.h"
#include "platform/ui/ListControl.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class ItemList;
class Recordset;

class ICList : public ListControl {
public:
    ICList();
    ~ICList() override;
    std::string ClassName() const override { return "ICList"; }

    QWidget* View() override;
    ICListView* ListView() const { return m_view.data(); }

    // Reads the list; raises when the database or the condition fails. An unknown list id
    // leaves Loaded False.
    void LoadList();
    bool Loaded() const { return m_bLoaded; }
    std::shared_ptr<ItemList> ListInfo() const;
    bool CanSelect() const;
    std::shared_ptr<ItemList> Selected() const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The bill number of a row (0-based, in list order), for tests and the view.
    std::string BillNoAt(int row) const { return m_rows.at(static_cast<size_t>(row)).billNo; }

private:
    struct Row {
        int32_t interID = 0;
        int32_t entryID = 0;
        std::string billNo;
    };
    std::shared_ptr<Recordset> RunQuery(const std::string& connection, const std::string& sql);

    QPointer<ICListView> m_view;
    std::string m_sDestBillTransType;
    std::string m_sSystemName;
    int32_t m_lListShowStatus = 0;
    int32_t m_lSelectFlag = 0;
    int32_t m_lListID = 0;
    std::string m_sBaseInfo;
    bool m_bMultiSelect = false;
    bool m_bCanSelectMultiRow = false;
    std::string m_sFilter;
    bool m_bFreeFilter = false;
    std::string m_sLocalCnn;
    bool m_bEmbedded = false;
    bool m_bLoaded = false;
    std::string m_sListName;
    std::vector<Row> m_rows;
};
