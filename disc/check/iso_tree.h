#pragma once

// An ISO 9660 image's directory tree read record by record, as Windows
// shows it: the Joliet tree where the image has one, else the ISO 9660
// names as ShownIsoName gives them; Rock Ridge left unread. Every folder is
// checked against the image's end before it is read and read once, so a
// folder that points back up its own path ends the read instead of looping.
// Pure logic over a block reader.

#include "disc_tree.h"

// Whether the image has a primary volume descriptor to read.
bool HasIsoVolume(const ReadImageBytes &read);

DiscTree ReadIsoTree(uint64_t imageBytes, const ReadImageBytes &read);
