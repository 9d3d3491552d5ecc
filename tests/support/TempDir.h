// A fresh folder for one test under $TMPDIR (or /tmp), removed with all it holds at the end.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace odoline::test {

class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "odoline-test")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~TTempDir()
    {
        std::error_code ec;
        if (!keep_)
            std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
    // The folder text with a trailing separator, as the program's folder texts end.
    std::string Folder() const { return path_.string() + "/"; }
    // Leaves the folder behind for a look after the test.
    void Keep() noexcept { keep_ = true; }
    // A subfolder, created, as folder text with a trailing separator.
    std::string SubFolder(const std::string& name) const
    {
        std::filesystem::create_directories(path_ / name);
        return (path_ / name).string() + "/";
    }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace odoline::test
