#include "reports/materialplan/Rpt415Batch.h"

#include "platform/automation/Variant.h"
#include "reports/frame/BatchText.h"

const char* Rpt415Batch::Text() {
    return
#include "reports/materialplan/Rpt415Batch.sql.inc"
        ;
}

std::string Rpt415Batch::BuildSql() const {
    const std::string language = UpperAscii(TrimText(m_in.language));
    const char* lang = language == "CHT" ? "cht" : language == "EN" ? "en" : "chs";
    auto joined = [this](int32_t flag) { return (m_in.joinFlags & flag) != 0 ? "yes" : "no"; };
    // A material range keeps only the consumption entries of its materials; a plan line in the
    // range still shows when none of its entries does.
    const std::string itemFilter =
        m_in.itemWhere.empty()
            ? std::string()
            : " AND t11.FItemID IN (SELECT FItemID FROM t_item item WHERE 1=1 " + m_in.itemWhere +
                  ")";
    return BatchText(Text())
        .Slot("where", m_in.where)
        .Slot("itemFilter", itemFilter)
        .Choose("module", m_in.subcontract ? "subc" : "task")
        .Choose("codes", m_in.longNumber ? "long" : "short")
        .Choose("lang", lang)
        .Choose("prodJoin", joined(1))
        .Choose("itemJoin", joined(2))
        .Choose("deptJoin", joined(4))
        .Fill();
}
