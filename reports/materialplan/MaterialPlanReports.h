#pragma once
// Registers the order material-plan report classes and the bill-of-material functions they
// call (idempotent).
void RegisterMaterialPlanReports();
