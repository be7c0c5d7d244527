#pragma once
// Registers the suite's window components and the profile component by ProgID:
// NorvMCaculateRpt.Profile (and QPA_NorvMCaculateRpt.Profile),
// NorvCultureInfo.NorvDateTimeFormatInfo, DralGLView.GLView, NorvClassTpl.DataSrv,
// NorvClassLookUp.BillLookUp, NorvResources.Browser and NorvList.ICList.
void RegisterWindowClasses();
