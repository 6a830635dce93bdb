#pragma once

// This process's memory as the kernel counts it (/proc/self/status).
class ProcessMemory {
public:
    // A field in bytes: "VmRSS" (resident now), "VmHWM" (resident at the peak); 0 when unread.
    static double statusBytes(const char* field);

    // Lets VmHWM start again from the resident size now (Linux 4.0 and later).
    static void resetPeak();
};
