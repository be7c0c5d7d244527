#pragma once
// The task-order report classes: NorvShopRpt.Rpt400, Rpt401 and Rpt404. The middle tier's
// named queries behind them join it with the suite's data classes (ShopNamedQueries).
void RegisterTaskOrderReports();
