// The tests' stand-in for a document or web-address handler. It writes what
// it was started with to the file that KESTRIN_RECORD names: its command line,
// its current folder and its show command, one per line. The record appears
// whole (written aside, then renamed), so a waiting test never reads half.

#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char recordPath[MAX_PATH];
    if (!GetEnvironmentVariableA("KESTRIN_RECORD", recordPath, sizeof recordPath))
        return 2;

    char currentFolder[MAX_PATH];
    GetCurrentDirectoryA(sizeof currentFolder, currentFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int showCommand = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    char partPath[MAX_PATH + 8];
    std::snprintf(partPath, sizeof partPath, "%s.part", recordPath);
    FILE *f = std::fopen(partPath, "wb");
    if (!f)
        return 3;
    std::fprintf(f, "%s\n%s\n%d\n", GetCommandLineA(), currentFolder, showCommand);
    std::fclose(f);
    return MoveFileExA(partPath, recordPath, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
