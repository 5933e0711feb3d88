// Starting a program with this process's environment plus some variables (which win), without a shell.
#pragma once

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// The child's pid, or -1 when it could not be made; argv[0] is the program's path.
inline pid_t SpawnWithEnv(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [name, value] : env)
        entries.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : entries)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace test_support
