// The platform's limit for the folder command: list the tree with
// FindFirstFileA / FindNextFileA, depth first, and call MoveFileA for each
// .htm file, with no checks beyond the rule itself. Kestrin's walk is
// measured against it.
//
//   walk_calls_baseline.exe FOLDER

#include <windows.h>

#include "command_tail.h"

static char *Append(char *to, const char *text)
{
    while (*text != '\0')
        *to++ = *text++;
    *to = '\0';
    return to;
}

static bool IsHtm(const char *name)
{
    const char *dot = 0;
    for (const char *p = name; *p != '\0'; ++p)
        if (*p == '.')
            dot = p;
    return dot != 0 && (dot[1] | 0x20) == 'h' && (dot[2] | 0x20) == 't' &&
           (dot[3] | 0x20) == 'm' && dot[4] == '\0';
}

static void Walk(const char *folder)
{
    char path[512];
    char oldPath[512];
    WIN32_FIND_DATAA entry;
    Append(Append(path, folder), "\\*.*");
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (entry.cFileName[0] != '.') {
                Append(Append(Append(path, folder), "\\"), entry.cFileName);
                Walk(path);
            }
        } else if (IsHtm(entry.cFileName)) {
            Append(Append(Append(oldPath, folder), "\\"), entry.cFileName);
            Append(Append(path, oldPath), "L");
            MoveFileA(oldPath, path);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

extern "C" void WINAPI StartWalkCallsBaseline()
{
    // The argument is the command tail, as Kestrin finds it.
    const char *folder = FindCommandTail(GetCommandLineA());
    Walk(folder);
    ExitProcess(0);
}
