#pragma once

// A UDF volume's directory tree with the names Windows shows: file entries
// and extended ones, short, long and embedded allocation descriptors with
// their continuations, CS0 names, and partitions mapped physically, through
// a virtual allocation table, a sparing table or a metadata file. Every
// folder is read once and every piece checked against the image's end;
// folders together may hold no more bytes than the image. Pure logic over a
// block reader.

#include "disc_tree.h"
#include "udf_volume.h"

// The tree of a volume that ReadUdfVolume found Windows would mount.
DiscTree ReadUdfTree(uint64_t imageBytes, const UdfVolume &volume, const ReadImageBytes &read);
