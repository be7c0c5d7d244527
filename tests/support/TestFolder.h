#pragma once
// The folder that belongs to this test process alone (made by the test entry point), for files a
// test writes: ctest runs test processes side by side, so a shared path would be raced over.
#include <filesystem>
#include <string>

std::filesystem::path TestProcessFolder();
