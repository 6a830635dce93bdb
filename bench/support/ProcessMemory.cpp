/*
 * Reads and resets memory figures through Linux's proc files.
 */
#include "bench/support/ProcessMemory.h"

#include <fstream>
#include <string>

double ProcessMemory::statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon stops a match on longer names; "VmRSS: 2 kB" gives 2048.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024.0;
    return 0.0;
}

void ProcessMemory::resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
