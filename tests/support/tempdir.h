// A temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes bytes to a file below the directory, making parent folders as needed.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
    // The bytes of a file below the directory (empty if missing).
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path_;
};
