// Starts one program with an exact command line, as the shell starts a
// disc's menu command: Wine's Unix launcher re-quotes its arguments, so a
// line with its own quotes or blanks cannot be passed from the shell.
// KESTRIN_PROGRAM names the program file, KESTRIN_COMMAND_LINE the line;
// the program starts in this one's current folder. Returns its exit code,
// or 255 (with the error on standard error) when it cannot start.
//
// With KESTRIN_AWAIT set to a program's file name ("recorder.exe"), it then
// waits until no process of that name runs, at most KESTRIN_AWAIT_MS
// milliseconds (60 s when unset): the shell starts a handler within the call
// that asks for it, so once the program and those handlers have ended,
// everything the handlers record is written, a second start's too.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "process_count.h"

namespace {

// The variable's value, or false when it is unset or too long.
bool Setting(const char *name, char *value, DWORD size)
{
    const DWORD n = GetEnvironmentVariableA(name, value, size);
    return n > 0 && n < size;
}

// Whether the handlers named by KESTRIN_AWAIT ended in time (or none is named).
bool AwaitHandlers()
{
    char name[MAX_PATH], limit[16];
    if (!Setting("KESTRIN_AWAIT", name, sizeof name))
        return true;
    const DWORD timeoutMs = Setting("KESTRIN_AWAIT_MS", limit, sizeof limit) ? std::strtoul(limit, nullptr, 10) : 60000;
    for (const DWORD start = GetTickCount();; Sleep(50)) {
        if (CountProcesses(name) == 0)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
    }
}

}  // namespace

int main()
{
    static char program[MAX_PATH], commandLine[32768];
    if (!Setting("KESTRIN_PROGRAM", program, sizeof program) ||
        !Setting("KESTRIN_COMMAND_LINE", commandLine, sizeof commandLine)) {
        std::fprintf(stderr, "starter: KESTRIN_PROGRAM and KESTRIN_COMMAND_LINE must be set\n");
        return 255;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "starter: cannot start %s: error %lu\n", program, GetLastError());
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    if (!AwaitHandlers())
        std::fprintf(stderr, "starter: a handler still runs\n");
    return static_cast<int>(code);
}
