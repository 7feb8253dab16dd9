#pragma once

// Work a test hands to a separate process: the test program itself, started
// again with "--child-task NAME ARGS...", runs the task registered under NAME
// and exits with its result. The child keeps the HOME it was given (the
// test's temporary one) and has JUCE initialised as the tests have.
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using ChildTask = std::function<int (const std::vector<std::string>& args)>;

inline std::map<std::string, ChildTask>& childTasks()
{
    static std::map<std::string, ChildTask> tasks;
    return tasks;
}

// At namespace scope: `const RegisterChildTask star { "star", [] (const auto& args) { ... } };`
struct RegisterChildTask
{
    RegisterChildTask (const char* name, ChildTask task) { childTasks()[name] = std::move (task); }
};

// Starts the task in a new process and returns its id (-1 when it could not start).
inline pid_t startChildTask (const std::string& name, const std::vector<std::string>& args = {})
{
    std::vector<std::string> words { "/proc/self/exe", "--child-task", name };
    words.insert (words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    pid_t pid = -1;
    return ::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The child's exit status, or 128 + the number of the signal that ended it.
inline int waitForChild (pid_t pid)
{
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// The task's result when the arguments ask for one (127 for an unknown task).
inline std::optional<int> childTaskRequested (int argc, char** argv, const std::function<int (const ChildTask&, const std::vector<std::string>&)>& run)
{
    if (argc < 3 || std::string (argv[1]) != "--child-task")
        return std::nullopt;
    const auto task = childTasks().find (argv[2]);
    if (task == childTasks().end())
        return 127;
    return run (task->second, std::vector<std::string> (argv + 3, argv + argc));
}
