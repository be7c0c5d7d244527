// Test entry point: a QApplication exists for the widget tests (offscreen in CI), and every test
// process gets a data folder of its own, so tests that ctest runs side by side never share INI
// files or databases.
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path g_processFolder;

std::string MakeProcessDataFolder() {
    const char* base = std::getenv("NORV_DATA_DIR");
    std::filesystem::path root =
        (base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::string pattern = (root / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    ::setenv("NORV_DATA_DIR", pattern.c_str(), 1);
    g_processFolder = pattern;
    return pattern;
}

} // namespace

std::filesystem::path TestProcessFolder() {
    return g_processFolder.empty() ? std::filesystem::temp_directory_path() : g_processFolder;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::string dataFolder = MakeProcessDataFolder();
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (!dataFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dataFolder, ec);
    }
    return rc;
}
