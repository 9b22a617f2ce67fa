#pragma once

// How many processes run a program file ("test-recorder.exe"), its name
// compared without regard to case; -1 when none can be listed. Used by the
// tests and by try's starter, which waits for the handlers a disc started.

#include <windows.h>
#include <tlhelp32.h>

inline int CountProcesses(const char *fileName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int running = 0;
    PROCESSENTRY32 process;
    process.dwSize = sizeof process;
    for (BOOL more = Process32First(snapshot, &process); more; more = Process32Next(snapshot, &process))
        running += lstrcmpiA(process.szExeFile, fileName) == 0;
    CloseHandle(snapshot);
    return running;
}
