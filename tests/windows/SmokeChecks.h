// Checks for the Windows smoke programs: every failure is reported and
// counted, and the program goes on to the next check. And the Windows form
// of the paths the tests pass.
#pragma once

#include <cstdio>
#include <string>

namespace smoke
{
inline int checks = 0;
inline int failures = 0;

inline bool check (bool ok, const std::string& what, const char* file, int line)
{
    ++checks;
    if (! ok)
    {
        ++failures;
        std::fprintf (stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
    }
    return ok;
}

// A path as Windows programs take it: Unix paths through Wine's Z: drive.
inline std::string windowsPath (std::string path)
{
    if (! path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (auto& c : path)
        if (c == '/')
            c = '\\';
    while (! path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

inline std::string toText (const std::string& s) { return s; }
template <typename Number>
std::string toText (Number n)
{
    return std::to_string (n);
}
} // namespace smoke

#define CHECK(condition) smoke::check (static_cast<bool> (condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected)                                                                         \
    smoke::check ((actual) == (expected),                                                                  \
                  std::string (#actual " == " #expected " (got \"") + smoke::toText (actual) + "\")", \
                  __FILE__, __LINE__)
#define REQUIRE(condition)   \
    if (! CHECK (condition)) \
        return;
