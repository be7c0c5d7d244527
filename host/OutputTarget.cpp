#include "host/OutputTarget.h"

#include "platform/automation/Variant.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/PathHelper.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsIniName(const std::string& name) {
    return name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".ini";
}

// The data folder and its "erpSystem" folder, where the local database may lie too.
std::vector<std::string> DataFolders() {
    const std::string data = PathHelper::DataFolder();
    return {data, PathHelper::Join(data, "erpSystem")};
}

// The files a run reads or keeps, as far as they can be named before it.
std::vector<std::string> KeptFiles(const std::string& database) {
    std::vector<std::string> files;
    auto addDatabase = [&](const std::string& path) {
        for (std::string& file : FileIdentity::DatabaseFiles(path)) {
            files.push_back(std::move(file));
        }
    };
    if (!database.empty() && database != ":memory:") {
        addDatabase(database);
    }
    addDatabase(PathHelper::DataFile("demo.db"));
    for (const std::string& folder : DataFolders()) {
        files.push_back(PathHelper::Join(folder, "DezIdoroz.sss"));
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (IsIniName(it->path().filename().string())) {
                files.push_back(it->path().string());
            }
        }
    }
    for (const char* name : {"NorvShopRpt.ini", "MirlSystem.ini"}) {
        files.push_back(PathHelper::DataFile(name));
    }
    files.push_back(PathHelper::TestSwitchFile());
    return files;
}

} // namespace

std::string OutputTarget::KeptFileNamed(const std::string& path, const std::string& database) {
    for (const std::string& kept : KeptFiles(database)) {
        if (FileIdentity::Same(path, kept)) {
            return kept;
        }
    }
    // An INI file the run may make in the data folder (the kitting dialog's per account).
    int err = 0;
    const auto resolved = FileIdentity::FinalPath(path, err);
    if (resolved && IsIniName(fs::path(*resolved).filename().string())) {
        const std::string folder = fs::path(*resolved).parent_path().string();
        for (const std::string& data : DataFolders()) {
            if (FileIdentity::Same(folder.empty() ? "." : folder, data)) {
                return *resolved;
            }
        }
    }
    return {};
}

std::string OutputTarget::KeptFileOpen(int fd, const std::string& database) {
    for (const std::string& kept : KeptFiles(database)) {
        if (FileIdentity::IsFile(fd, kept)) {
            return kept;
        }
    }
    return {};
}
