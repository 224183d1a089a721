#pragma once

#include <string>

namespace kit {

// The few file-system services the engine needs beyond reading files (ByteArray::readFile).
struct FileSystem {
    // Modification time of the file, in seconds since the epoch with sub-second precision.
    // Raises kit::Error naming the file when its status cannot be read.
    static double modificationTime(const std::string& path);

    // The directory holding the running executable. Raises kit::Error when it cannot be found.
    static std::string executableDirectory();

    static std::string workingDirectory();
    // Raises kit::Error naming the directory when it cannot be made the working directory.
    static void setWorkingDirectory(const std::string& path);

    // The path resolved against the working directory (unchanged when already absolute).
    static std::string fullPath(const std::string& path);
};

} // namespace kit
