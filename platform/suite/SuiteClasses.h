#pragma once
// Registers the suite's stand-in components by their ProgIDs. Every area of the suite adds
// its registration call to RegisterSuiteClasses().
void RegisterSuiteClasses();
// The data components of the suite: shared properties, middle tier, other data components,
// system settings, data rights and rights, logging.
void RegisterSuiteDataClasses();
