#include "reports/schedule/frmFilter600.h"

namespace {

FilterForm::Options WeeklyOptions() {
    FilterForm::Options options;
    options.caption = "周生产计划完成率";
    options.helpTopic = 330287;
    options.cancelName = "cmdCancel";
    return options;
}

} // namespace

frmFilter600::frmFilter600(QWidget* parent) : frmFilter437(WeeklyOptions(), parent) {}
