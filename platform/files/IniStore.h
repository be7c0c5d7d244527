#pragma once
// The INI-file store, one per process. UTF-8; sections and keys without regard to case.
// Values with line breaks are written escaped ("\n" for LF, "\r" for CR, "\\" for a
// backslash) so that ordinary values stay readable; a file is rewritten through a temporary
// file and a rename, so a failed write never leaves a half-written file.
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class IniStore : public DispatchObject {
public:
    IniStore();
    std::string ClassName() const override { return "IniStore"; }

    // The process-wide instance; its FileName starts as <data folder>/NorvShopRpt.ini.
    static IniStore& Instance();
    static std::shared_ptr<IniStore> InstanceRef();

    const std::string& FileName() const { return m_sFileName; }
    void SetFileName(const std::string& fileName) { m_sFileName = fileName; }

    // The value, or `defaultValue` when the file, section or key is missing.
    std::string ReadValue(const std::string& section, const std::string& key,
                          const std::string& defaultValue = {}) const;
    // Adds or replaces one key; every other line of the file stays as it was. Folders on the
    // way are created. Failure raises 75 "Path/File access error".
    void WriteValue(const std::string& section, const std::string& key, const std::string& value);

    // The escaping used for values (exposed for tests and tools).
    static std::string EscapeValue(const std::string& value);
    static std::string UnescapeValue(const std::string& text);

private:
    std::string m_sFileName;
};
