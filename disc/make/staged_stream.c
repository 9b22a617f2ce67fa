/*
 * Wraps a StagedStreamSource in a libisofs IsoStream. Each stream hook forwards to the source's
 * function pointers with its file, and the stream's data is an Identity holding the source and a
 * serial number. NewStagedStream allocates both and hands the stream over with one reference; Free
 * releases the file, then the Identity.
 */
#include "staged_stream.h"

#include <stdint.h>
#include <stdlib.h>
#include <sys/types.h>

#define LIBISOFS_WITHOUT_LIBBURN yes
#include <libisofs/libisofs.h>

// stream->data points to an Identity whose first member is the source, so the same pointer serves
// as the source.
static struct StagedStreamSource *Source(IsoStream *stream)
{
    return stream->data;
}

static int Open(IsoStream *stream)
{
    return Source(stream)->open(Source(stream)->file);
}

static int Close(IsoStream *stream)
{
    return Source(stream)->close(Source(stream)->file);
}

static off_t Size(IsoStream *stream)
{
    return (off_t)Source(stream)->size;
}

static int Read(IsoStream *stream, void *buffer, size_t count)
{
    return Source(stream)->read(Source(stream)->file, buffer, count);
}

static int IsRepeatable(IsoStream *stream)
{
    (void)stream;
    return 1;
}

// The serial number libisofs hands out for streams without a file system
// identity of their own: two streams never look like one file.
struct Identity {
    struct StagedStreamSource source;
    ino_t serial;
};

static void Id(IsoStream *stream, unsigned int *fs_id, dev_t *dev_id, ino_t *ino_id)
{
    *fs_id = 0;
    *dev_id = 0;
    *ino_id = ((struct Identity *)stream->data)->serial;
}

static void Free(IsoStream *stream)
{
    Source(stream)->free(Source(stream)->file);
    free(stream->data);
}

static int UpdateSize(IsoStream *stream)
{
    (void)stream;
    return 1;  // the listed size stands: a change is found when the file is read
}

static IsoStreamIface staged_stream_class = {1, "user", Open, Close, Size, Read, IsRepeatable,
                                             Id, Free, UpdateSize, NULL, NULL, NULL};

int NewStagedStream(const struct StagedStreamSource *source, struct iso_stream **stream)
{
    struct Identity *identity = malloc(sizeof *identity);
    IsoStream *made = malloc(sizeof *made);
    if (!identity || !made) {
        free(identity);
        free(made);
        return ISO_OUT_OF_MEM;
    }
    identity->source = *source;
    // Each stream takes the next value of libisofs' serial_id counter, so no two share an inode
    // number.
    identity->serial = serial_id++;
    made->class = &staged_stream_class;
    made->refcount = 1;
    made->data = identity;
    *stream = made;
    return 1;
}
