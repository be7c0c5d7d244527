/*
 * Builds the consumption-detail filter dialog on top of the work-in-process dialog. SetupFor gives
 * the base constructor its caption, help topic, criteria table, log name and scheme report id.
 * LoadCaptions disables the module's unused controls after the base captions load. LoadScopeLists
 * fills the scope and summary lists with one entry each and locks them.
 */
#include "reports/materialplan/frmFilter415.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "reports/frame/Module.h"
#include "reports/materialplan/frmFilter415Rules.h"

#include <QComboBox>

namespace {

using Rules = frmFilter415Rules;

frmFirter409::Setup SetupFor(const std::string& subId) {
    frmFirter409::Setup setup;
    setup.options.caption = "材料耗用明细表";
    setup.options.helpTopic = Rules::HelpTopic(Module(subId));
    setup.criteria = &frmFilter415::Table();
    setup.logName = "NorvShopRpt.frmFilter415.ShowBillType";
    setup.plansReportId = Rules::kPlansReportId;
    setup.ownScopeLists = true;
    return setup;
}

} // namespace

const CriteriaTable& frmFilter415::Table() {
    // The table is built once, on the first call, from a copy of the base table.
    static const CriteriaTable table = [] {
        CriteriaTable rows = frmFirter409::Table();
        for (CriterionRow& row : rows) {
            if (std::string(row.control) == "cmbCheckMode") {
                // An empty INI key keeps the scope selection from being saved for this report.
                row.iniKey = "";
            }
        }
        return rows;
    }();
    return table;
}

// The help topic is chosen from the context "SUBID" as read here, before the dialog receives the
// trimmed module.
frmFilter415::frmFilter415(QWidget* parent) : frmFirter409(SetupFor(GetPropsValue("SUBID")), parent) {}

void frmFilter415::LoadCaptions() {
    frmFirter409::LoadCaptions();
    // Errors while disabling are ignored, like those of the captions.
    try {
        // Names missing from the form give no control and are skipped.
        for (const std::string& name : Rules::DisabledControls(Module(g_sSubID))) {
            if (QWidget* control = Control(name)) {
                control->setEnabled(false);
            }
        }
    } catch (const std::exception&) {
    }
    // The pickers' earliest date is in force before any date is restored.
    SetDtpPro();
}

void frmFilter415::LoadScopeLists(const std::function<std::string(const std::string&)>& read) {
    const Module module(m_sSubID);
    // A failure while filling or restoring is dropped, and the list is disabled either way, so its
    // single entry stays fixed.
    auto load = [&](QComboBox* list, const std::vector<std::string>& entries, const char* key) {
        try {
            FillList(list, entries);
            LoadListIndex(list, read(key));
        } catch (const std::exception&) {
        }
        list->setEnabled(false);
    };
    load(cmbCheckMode, Rules::ScopeEntries(module), "CheckItemMode");
    load(cobSum, Rules::SummaryEntries(module), "cobSum");
}
