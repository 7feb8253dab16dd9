// Where a host test finds the bundle it loads: the one this build made, or,
// when the named environment variable is set, another copy of it (one that
// an installer or a package put in place).
#pragma once

#include <cstdlib>
#include <string>

inline std::string bundlePath (const char* environmentVariable, const char* built)
{
    const char* chosen = std::getenv (environmentVariable);
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}
