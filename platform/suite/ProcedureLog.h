#pragma once
// `VydLogMsg.Log`, the optional procedure log. Switched on by the file VydLogMsg.ini in the
// data folder ([Log] Enabled=1; File= the log file, default VydLogMsg.log beside it):
//   IsEnabled (get)       True when entries are written
//   LogStart(name)        writes a start entry with the time and the procedure name; the
//                         entry's handle
//   LogEnd(handle, flag)  writes the end entry with the time, the name and the duration
#include "platform/automation/DispatchObject.h"

#include <chrono>
#include <map>
#include <string>

class ProcedureLog : public DispatchObject {
public:
    ProcedureLog();
    std::string ClassName() const override { return "Log"; }

    bool IsEnabled() const { return m_bEnabled; }
    const std::string& FileName() const { return m_sFile; }
    int32_t LogStart(const std::string& procedure);
    void LogEnd(int32_t handle, int32_t flag);

private:
    void Write(const std::string& line);

    bool m_bEnabled = false;
    std::string m_sFile;
    int32_t m_lLastHandle = 0;
    struct Open {
        std::string procedure;
        std::chrono::steady_clock::time_point start;
    };
    std::map<int32_t, Open> m_open;
};
