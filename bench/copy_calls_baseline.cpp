// The platform's limit for installing from a copy list: the same calls that
// Kestrin makes for each entry (save the current folder, enter the drive
// root, create and enter each folder name, restore, copy), in a plain loop
// over entries that are already split. Kestrin's install is measured against
// it.
//
//   copy_calls_baseline.exe SPLIT_FILE
// SPLIT_FILE holds, for each entry, NUL-terminated texts: the source, the
// destination, the drive root and each folder name, then one more NUL. It is
// deleted at the end, as Kestrin deletes its list.

#include <windows.h>

#include "command_tail.h"

static const char *NextText(const char *text)
{
    while (*text != '\0')
        ++text;
    return text + 1;
}

extern "C" void WINAPI StartCopyCallsBaseline()
{
    // The argument is the command tail, as Kestrin finds it.
    const char *path = FindCommandTail(GetCommandLineA());

    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    // Read whole before the loop starts, so the loop is nothing but the
    // install's own calls.
    DWORD size = GetFileSize(file, NULL);
    char *entries = static_cast<char *>(
        VirtualAlloc(NULL, size + 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ReadFile(file, entries, size, &size, NULL);
    CloseHandle(file);

    const char *end = entries + size;
    for (const char *p = entries; p < end;) {
        const char *source = p;
        const char *destination = NextText(source);
        const char *driveRoot = NextText(destination);
        char savedFolder[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, savedFolder);
        SetCurrentDirectoryA(driveRoot);
        for (p = NextText(driveRoot); *p != '\0'; p = NextText(p)) {
            CreateDirectoryA(p, NULL);
            SetCurrentDirectoryA(p);
        }
        ++p;
        SetCurrentDirectoryA(savedFolder);
        CopyFileA(source, destination, FALSE);
    }
    DeleteFileA(path);
    ExitProcess(0);
}
