// The "&" job: the copy-list installer.

#include <windows.h>

#include "copy_list_reader.h"
#include "destination_path.h"
#include "jobs.h"

static unsigned long ReadListBlock(void *file, unsigned char *block, unsigned long size)
{
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(file), block, size, &read, NULL))
        return 0;
    return read;
}

// Creates the destination's folder chain from its drive's root down, one
// relative name inside the last, and puts the current folder back. Every
// failure is passed over: a name that can be neither created nor entered
// leaves the names after it one level higher.
static void MakeDestinationFolders(const char *destination, unsigned folderPartLength)
{
    // A current folder that cannot be saved (its ANSI form needs MAX_PATH
    // bytes or more) could not be put back: later relative paths, the list's
    // own among them, would resolve inside the last folder made. So none is.
    char savedFolder[MAX_PATH];
    DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, savedFolder);
    if (savedLength == 0 || savedLength >= MAX_PATH)
        return;

    char folderPart[kCopyListFieldSize];
    char driveRoot[kDriveRootSize];
    char *chain = SplitFolderPart(destination, folderPartLength, folderPart, driveRoot);
    // A drive text too long for a drive root names no drive: nothing is made
    // current for it, as if entering it had failed.
    if (driveRoot[0] != '\0')
        SetCurrentDirectoryA(driveRoot);

    while (char *name = CutChainPiece(&chain)) {
        CreateDirectoryA(name, NULL);
        SetCurrentDirectoryA(name);
    }
    SetCurrentDirectoryA(savedFolder);
}

void InstallCopyList(const char *listPath)
{
    CopyListReader list;
    // Read only, never created, and other programs may go on reading and
    // writing it meanwhile.
    HANDLE file = CreateFileA(listPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        FinishCopyList(&list);
    else
        StartCopyList(&list, ReadListBlock, file);

    // The entry during which the list ends is still carried out whole, so a
    // last line without a line feed is installed too.
    while (!IsCopyListFinished(&list)) {
        char source[kCopyListFieldSize];
        char destination[kCopyListFieldSize];
        ReadCopyListEntry(&list, source, destination);
        unsigned folderPartLength = FindFolderPartLength(destination);
        if (folderPartLength > 0)
            MakeDestinationFolders(destination, folderPartLength);
        if (source[0] != '\0' && destination[0] != '\0')
            CopyFileA(source, destination, FALSE);
    }

    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    DeleteFileA(listPath);
}
