#include "platform/files/PathHelper.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

std::string PathHelper::DataFolder() {
    std::string folder;
    if (const char* env = std::getenv("NORV_DATA_DIR"); env && *env) {
        folder = env;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : ".") + "/.local/share/norvshop";
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows later, when a file is written
    return folder;
}

std::string PathHelper::ComponentFolder() {
    return DataFolder();
}

std::string PathHelper::GetBasePath(const std::string& componentFolder) {
    std::string base = componentFolder.empty() ? DataFolder() : componentFolder;
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base;
}

std::string PathHelper::DataFile(const std::string& fileName) {
    return Join(DataFolder(), fileName);
}

std::string PathHelper::TestSwitchFile() {
    return DataFile("RptTest.Ini");
}

std::string PathHelper::ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return ".";
    }
    return exe.parent_path().string();
}

std::string PathHelper::Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}
