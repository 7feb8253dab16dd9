#pragma once

#include <csignal>
#include <sys/resource.h>

// Lowers this process's file-size limit for the object's lifetime, as a full
// disk or a quota would: writes past it fail with EFBIG instead of raising
// SIGXFSZ. Only the soft limit moves, so it can always be put back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &former);
        formerHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = former;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &former);
        std::signal (SIGXFSZ, formerHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit former {};
    void (*formerHandler) (int) = nullptr;
};
