#pragma once

// Reading a copy list: a text filter over blocks of bytes, and the two fields
// of each entry. Pure byte logic with no platform headers, so it also builds
// natively.
//
// The filter drops every CR byte, ends the data at the first 0x1A byte, and
// takes a failed read as the end of the data. An entry is a source field
// ended by a blank and a destination field ended by a line feed; each holds
// at most kCopyListFieldLength characters, and a full field consumes nothing
// more, so what follows it starts the next field.

const unsigned kCopyListFieldLength = 259;
const unsigned kCopyListFieldSize = kCopyListFieldLength + 1;  // with its NUL

// The reader holds this many bytes of the list at a time.
const unsigned kCopyListBlockSize = 1024;

// Fills block with up to size bytes of the list; returns how many, 0 at the
// end of the list or on a read error.
typedef unsigned long ReadCopyListBlock(void *source, unsigned char *block, unsigned long size);

struct CopyListReader {
    ReadCopyListBlock *readBlock;
    void *source;
    bool finished;  // the list status: once a field read meets the end
    unsigned long next, count;  // the unread bytes are block[next..count)
    unsigned char block[kCopyListBlockSize];
};

// Whether a field read has met the end of the list: nothing more comes.
inline bool IsCopyListFinished(const CopyListReader *list)
{
    return list->finished;
}

// Makes list ready to read from source through readBlock.
void StartCopyList(CopyListReader *list, ReadCopyListBlock *readBlock, void *source);

// What a caller may observe of a read, at no cost to Kestrin, which observes
// nothing. The reader holds one block: it asks readBlock for the next only
// once it has consumed every byte of the last. This tells how many bytes of
// the block last read it has consumed so far, the CR bytes the filter drops
// and the 0x1A that ends the data included. A caller that wraps readBlock
// and asks after each entry knows every byte that each entry consumed.
unsigned long CountConsumedInBlock(const CopyListReader *list);

// Marks list finished without reading anything: the list cannot be opened.
void FinishCopyList(CopyListReader *list);

// Reads the next entry into the two fields (each kCopyListFieldSize bytes),
// emptying both first. A field that the end of the data cuts short is
// complete; once the list is finished the fields stay empty.
void ReadCopyListEntry(CopyListReader *list, char *source, char *destination);
