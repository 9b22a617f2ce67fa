#pragma once

// A libisofs stream whose bytes come from functions of ours. libisofs
// declares its stream class with a member named "class", which C++ cannot
// spell, so this one piece is C.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct iso_stream;

// Called from libisofs' writer thread. Each returns a libisofs error code
// (below 0) on failure; read returns the bytes read, 0 at the end.
struct StagedStreamSource {
    void *file;
    long long size;
    int (*open)(void *file);
    int (*read)(void *file, void *buffer, size_t count);
    int (*close)(void *file);
    void (*free)(void *file);
};

// A stream over source, which it owns from then on (freed with the
// stream). Returns 1, or a libisofs error code and frees nothing.
int NewStagedStream(const struct StagedStreamSource *source, struct iso_stream **stream);

#ifdef __cplusplus
}
#endif
