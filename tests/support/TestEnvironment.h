#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Replaces HOME (and the XDG folders derived from it) with a fresh temporary
// folder for the lifetime of the object, then removes it and puts the former
// HOME back.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* former = std::getenv ("HOME"))
            formerHome = former;
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-home-XXXXXX").string();
        path = ::mkdtemp (pattern.data());
        ::setenv ("HOME", path.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
        if (! formerHome.empty())
            ::setenv ("HOME", formerHome.c_str(), 1);
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    std::string path;

private:
    std::string formerHome;
};
