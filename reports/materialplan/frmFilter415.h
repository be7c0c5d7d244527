#pragma once
// The filter dialog of the material consumption detail report: the work-in-process dialog with
// its own caption and help topic, the inventory start period as the earliest date, one locked
// entry in the scope and summary lists, the other module's controls disabled, the scope not
// written back to the INI section, and the other module's schemes of report 415 hidden.
#include "reports/materialplan/frmFirter409.h"

class frmFilter415 : public frmFirter409 {
public:
    explicit frmFilter415(QWidget* parent = nullptr);

    // The dialog's criteria: the work-in-process dialog's, the scope list kept out of the INI
    // section (read there, never written).
    static const CriteriaTable& Table();

protected:
    void LoadCaptions() override;
    void LoadScopeLists(const std::function<std::string(const std::string&)>& read) override;
};
