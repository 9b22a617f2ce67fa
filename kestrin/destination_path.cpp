/*
 * Splits a copy-list destination in caller buffers: its folder part, a drive root and then the
 * folder names, one at a time. For example, "C:\A\b.txt" gives the folder part "C:\A\", the drive
 * root "C:\" and the chain "\A\", from which CutChainPiece returns "A" and then 0.
 */
#include "destination_path.h"

unsigned FindFolderPartLength(const char *destination)
{
    unsigned length = 0;
    while (destination[length] != '\0')
        ++length;
    // Walks back from the end to just past the last backslash; "C:\A\b.txt" (10 bytes) stops at 5.
    while (length > 0 && destination[length - 1] != '\\')
        --length;
    return length;
}

char *SplitDriveRoot(char *folderPart, char *driveRoot)
{
    char *drive = folderPart;
    while (*drive == ':')
        ++drive;
    char *end = drive;
    while (*end != '\0' && *end != ':')
        ++end;

    unsigned length = static_cast<unsigned>(end - drive);
    driveRoot[0] = '\0';
    // The drive text plus ":\" and the NUL must fit: a text of 1 needs 4 bytes, and one of 7 needs
    // exactly 10.
    if (length + 3 <= kDriveRootSize) {
        for (unsigned i = 0; i < length; ++i)
            driveRoot[i] = drive[i];
        driveRoot[length] = ':';
        driveRoot[length + 1] = '\\';
        driveRoot[length + 2] = '\0';
    }
    // The colon that ends the drive text is stepped past, so the chain starts right after it.
    return *end == ':' ? end + 1 : end;
}

char *SplitFolderPart(const char *destination, unsigned folderPartLength, char *folderPart,
                      char *driveRoot)
{
    for (unsigned i = 0; i < folderPartLength; ++i)
        folderPart[i] = destination[i];
    folderPart[folderPartLength] = '\0';
    return SplitDriveRoot(folderPart, driveRoot);
}

char *CutChainPiece(char **cursor)
{
    char *piece = *cursor;
    while (*piece == '\\')
        ++piece;
    if (*piece == '\0') {
        *cursor = piece;
        return 0;
    }
    char *end = piece;
    while (*end != '\0' && *end != '\\')
        ++end;
    if (*end == '\\')
        *end++ = '\0';
    *cursor = end;
    return piece;
}
