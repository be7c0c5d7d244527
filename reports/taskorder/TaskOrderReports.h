#pragma once
// The task-order report classes: NorvShopRpt.Rpt400, Rpt401 and Rpt404, and the middle
// tier's named queries behind them.
void RegisterTaskOrderReports();
