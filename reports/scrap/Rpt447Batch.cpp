#include "reports/scrap/Rpt447Batch.h"

#include "reports/frame/BatchText.h"

const char* Rpt447Batch::Text() {
    return
#include "reports/scrap/Rpt447Batch.sql.inc"
        ;
}

std::string Rpt447Batch::Layout(const Grouping& g) {
    // The order line includes the order; the task-order path has no lines.
    const bool line = g.subcontract && g.byLine;
    const bool order = line || g.byOrder;
    if (g.byReason) {
        if (line) {
            return g.byDept ? "deptmoline" : "moline";
        }
        if (order) {
            return g.byDept ? "deptmo" : "mo";
        }
        if (g.byDept) {
            return "dept";
        }
        return g.scope == 2 ? "item" : "itemkind";
    }
    if (g.byDept) {
        return line ? "deptline" : order ? "deptmo" : "dept";
    }
    if (order) {
        return line ? "line" : "mo";
    }
    return "item";
}

int Rpt447Batch::LeadingColumns(const Grouping& g) {
    const std::string layout = Layout(g);
    // The eight material columns behind the keys of each layout.
    if (layout == "itemkind") {
        return 9;
    }
    if (layout == "dept") {
        return 12;
    }
    if (layout == "mo") {
        return 10;
    }
    if (layout == "deptmo") {
        return 13;
    }
    if (layout == "moline" || layout == "deptmoline") {
        return 14;
    }
    return 8;
}

std::string Rpt447Batch::BuildSql() const {
    const Grouping& g = m_in.grouping;
    const std::string layout = Layout(g);
    return BatchText(Text())
        .Slot("where", m_in.where)
        .Slot("deptWhere", m_in.deptWhere)
        .Slot("suplyWhere", m_in.suplyWhere)
        .Slot("scopeWhere", m_in.scopeWhere)
        // Subcontract rows without reasons are not filtered by the scope.
        .Slot("resultWhere", g.subcontract ? std::string() : m_in.scopeWhere)
        .Choose("module", g.subcontract ? "subc" : "task")
        .Choose("scope", g.scope == 2 ? "all" : "kind")
        .Choose("grouping", g.byReason ? "reason" : layout)
        .Choose("pivot", g.byReason ? layout : "item")
        .Fill();
}
