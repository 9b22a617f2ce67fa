// Starts one program with an exact command line, as the shell starts a
// disc's menu command: Wine's Unix launcher re-quotes its arguments, so a
// line with its own quotes or blanks cannot be passed from the shell.
// KESTRIN_PROGRAM names the program file, KESTRIN_COMMAND_LINE the line;
// the program starts in this one's current folder. Returns its exit code,
// or 255 (with the error on standard error) when it cannot start.

#include <windows.h>

#include <cstdio>

namespace {

// The variable's value, or false when it is unset or too long.
bool Setting(const char *name, char *value, DWORD size)
{
    const DWORD n = GetEnvironmentVariableA(name, value, size);
    return n > 0 && n < size;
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
    return static_cast<int>(code);
}
