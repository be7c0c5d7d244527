#pragma once
// The filter dialog of the weekly completion rate (Rpt600): frmFilter437 under its own caption
// and help topic (330287); its INI section and schemes follow its report id.
#include "reports/schedule/frmFilter437.h"

class frmFilter600 : public frmFilter437 {
    Q_OBJECT
public:
    explicit frmFilter600(QWidget* parent = nullptr);
};
