// The tests' stand-in for a document or web-address handler. It writes what
// it was started with into the folder that KESTRIN_RECORD names, one file per
// start (named by its process id): its command line, its current folder and
// its show command, one per line. A record appears whole (written aside,
// then renamed), so a waiting test never reads half of one.

#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char recordFolder[MAX_PATH];
    if (!GetEnvironmentVariableA("KESTRIN_RECORD", recordFolder, sizeof recordFolder))
        return 2;

    char currentFolder[MAX_PATH];
    GetCurrentDirectoryA(sizeof currentFolder, currentFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int showCommand = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    char partPath[MAX_PATH + 32];
    char recordPath[MAX_PATH + 32];
    std::snprintf(partPath, sizeof partPath, "%s\\%lu.part", recordFolder, GetCurrentProcessId());
    std::snprintf(recordPath, sizeof recordPath, "%s\\%lu.txt", recordFolder, GetCurrentProcessId());
    FILE *f = std::fopen(partPath, "wb");
    if (!f)
        return 3;
    std::fprintf(f, "%s\n%s\n%d\n", GetCommandLineA(), currentFolder, showCommand);
    std::fclose(f);
    return MoveFileExA(partPath, recordPath, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
