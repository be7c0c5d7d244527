#include "reports/schedule/frmFilter600.h"

frmFilter600::frmFilter600(QWidget* parent) : frmFilter437("frmFilter600", parent) {}
