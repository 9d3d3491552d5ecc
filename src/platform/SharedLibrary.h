// A library loaded while the program runs, for what only some runs need: the program starts
// without it and the libraries it brings. One backend file per OS.
#pragma once

#include <string>

namespace odoline {

// PostgreSQL's client library as the system names it.
#ifdef _WIN32
inline constexpr const char* PostgresClientLibrary = "libpq.dll";
#else
inline constexpr const char* PostgresClientLibrary = "libpq.so.5";
#endif

class TSharedLibrary {
public:
    TSharedLibrary() = default;
    // A loaded library stays until the program ends: what it handed out may still be in use.
    ~TSharedLibrary() = default;
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Loads the library by its file name from where the system looks for the program's own
    // libraries. False with the system's reason in error.
    bool Open(const std::string& fileName, std::string& error);
    // The address of an exported function; nullptr when the library has none of that name.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace odoline
