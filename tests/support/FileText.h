#pragma once
// Reading a file back whole, for the tests that check what was written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The file's bytes as they stand; "" when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
