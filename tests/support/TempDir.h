// A fresh folder for one test in the system's temporary folder ($TMPDIR or /tmp; on Windows
// %TMP%), removed with all it holds at the end.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace odoline::test {

class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "odoline-test")
    {
#ifdef _WIN32
        // No mkdtemp: a random name, created only if it was not there.
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path p = base / (prefix + "-" + std::to_string(random() % 1000000000u));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec))
                path_ = p;
        }
        if (path_.empty())
            throw std::runtime_error("cannot create a temporary folder in " + base.string());
#else
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
#endif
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
    std::string Folder() const { return path_.string() + Separator; }
    // Leaves the folder behind for a look after the test.
    void Keep() noexcept { keep_ = true; }
    // A subfolder, created, as folder text with a trailing separator.
    std::string SubFolder(const std::string& name) const
    {
        std::filesystem::create_directories(path_ / name);
        return (path_ / name).string() + Separator;
    }

    // The platform's separator, which the program's folder texts end with.
    static constexpr char Separator = static_cast<char>(std::filesystem::path::preferred_separator);

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace odoline::test
