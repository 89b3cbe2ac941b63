// How often a process's threads have gone to sleep and been woken (their voluntary context switches), read
// from /proc: a program at rest wakes for what it is given to do, and a count of wake-ups tells what woke it
// without timing anything.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace varnel::test {

// By thread, as "name (id)"; empty once the process has gone.
inline std::map<std::string, long> threadWakeUps(long long pid) {
    std::map<std::string, long> threads;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        std::string name, line;
        long switches = -1;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
        }
        if (switches >= 0) threads[name + " (" + task.path().filename().string() + ")"] = switches;
    }
    return threads;
}

// All threads' wake-ups together.
inline long wakeUps(long long pid) {
    long all = 0;
    for (const auto& [thread, count] : threadWakeUps(pid))
        all += count;
    return all;
}

} // namespace varnel::test
