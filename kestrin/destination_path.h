#pragma once

// Splitting a copy-list destination for its folder chain. Pure byte logic
// with no platform headers; every byte 0x5C is a backslash.

// Room for a drive root: a drive text of at most 7 characters and ":\".
const unsigned kDriveRootSize = 10;

// The length of the destination's folder part, up to and including its last
// backslash; 0 when it holds no backslash.
unsigned FindFolderPartLength(const char *destination);

// The colon split of a folder part: skips the colons at its start; the drive
// text runs from there to the next colon, or to the end when none follows.
// Writes the drive text and ":\" to driveRoot, or leaves driveRoot empty when
// that does not fit in kDriveRootSize bytes. Returns the chain text: what
// follows that colon, or the empty text at the folder part's end.
char *SplitDriveRoot(char *folderPart, char *driveRoot);

// The folder step's split, whole: copies the destination's first
// folderPartLength bytes (FindFolderPartLength) to folderPart, a buffer as
// large as the destination's, and splits that copy as SplitDriveRoot does.
// Returns the chain text inside folderPart, for CutChainPiece; the
// destination itself is left as it is, for the copy.
char *SplitFolderPart(const char *destination, unsigned folderPartLength, char *folderPart,
                      char *driveRoot);

// Cuts the next folder name off the chain at *cursor, in place: skips
// backslashes, ends the name with a NUL over the backslash that follows it,
// and moves *cursor past it. Returns the name, or 0 when none is left.
char *CutChainPiece(char **cursor);
