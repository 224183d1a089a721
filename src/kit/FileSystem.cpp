/*
 * Wraps stat and std::filesystem calls, turning each failure into a kit::Error that carries the
 * system's message.
 */
#include "kit/FileSystem.hpp"

#include "kit/Error.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kit {

double FileSystem::modificationTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw Error("Cannot read the status of " + path + ": " + std::strerror(errno));
    // st_mtim keeps seconds and nanoseconds apart: 100 s and 500000000 ns give 100.5.
    return static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
}

std::string FileSystem::executableDirectory() {
    std::error_code error;
    // /proc/self/exe is the Linux link to the running binary; its parent is the directory
    // returned.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw Error("Cannot find the executable's path: " + error.message());
    return exe.parent_path().string();
}

std::string FileSystem::workingDirectory() {
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    if (error)
        throw Error("Cannot read the working directory: " + error.message());
    return cwd.string();
}

void FileSystem::setWorkingDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::current_path(path, error);
    if (error)
        throw Error("Cannot change the working directory to " + path + ": " + error.message());
}

std::string FileSystem::fullPath(const std::string& path) {
    std::filesystem::path p(path);
    // lexically_normal folds "." and ".." in the text without touching the disk: with working
    // directory /w, "a/../b" becomes /w/b.
    if (p.is_absolute())
        return p.lexically_normal().string();
    // A relative path needs the working directory, and that lookup may itself throw.
    return (std::filesystem::path(workingDirectory()) / p).lexically_normal().string();
}

} // namespace kit
