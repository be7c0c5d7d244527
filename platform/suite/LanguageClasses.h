#pragma once
// Registers NorvResLoader.Loader and NorvLangInfo.LangInfo with the class registry.
void RegisterLanguageClasses();
