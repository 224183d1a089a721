/*
 * Tests FileSystem's modification time, executable and working directories and path normalising;
 * failures raise kit::Error naming the path. The temp file name includes the process id so
 * parallel runs do not share it.
 */
#include "kit/FileSystem.hpp"

#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kit::FileSystem;

TEST(FileSystemTest, ModificationTimeFollowsTheFileAndFailsWithItsName) {
    fs::path file = fs::temp_directory_path() / ("kit-fs-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    // Backdating by an hour makes the rewrite below clearly newer even on a clock with coarse
    // steps.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    double older = FileSystem::modificationTime(file.string());
    std::ofstream(file) << "y";
    EXPECT_GT(FileSystem::modificationTime(file.string()), older);
    fs::remove(file);
    try {
        FileSystem::modificationTime(file.string());
        FAIL() << "no error for a missing file";
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
    }
}

TEST(FileSystemTest, DirectoriesAndFullPaths) {
    const std::string exeDir = FileSystem::executableDirectory();
    EXPECT_TRUE(fs::is_directory(exeDir));
    const std::string start = FileSystem::workingDirectory();
    // Changes the process-wide working directory; the last line restores it for later tests.
    FileSystem::setWorkingDirectory(exeDir);
    EXPECT_EQ(fs::canonical(FileSystem::workingDirectory()), fs::canonical(exeDir));
    EXPECT_EQ(FileSystem::fullPath("manifest"),
              (fs::path(FileSystem::workingDirectory()) / "manifest").string());
    // fullPath drops "." segments and leaves absolute paths absolute.
    EXPECT_EQ(FileSystem::fullPath("/a/./b"), "/a/b");
    EXPECT_THROW(FileSystem::setWorkingDirectory("/no/such/dir/anywhere"), kit::Error);
    FileSystem::setWorkingDirectory(start);
}

} // namespace
