#pragma once
// Registers the suite stand-ins the report services core needs beside the data components:
// the font loader "Oplin.OplinLoader" and the help viewer "NorvCHMResTool.ClsCHMHelp".
void RegisterCoreSupportClasses();
