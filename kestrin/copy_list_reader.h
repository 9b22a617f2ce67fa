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

// Fills block with up to size bytes of the list; returns how many, 0 at the
// end of the list or on a read error.
typedef unsigned long ReadCopyListBlock(void *source, unsigned char *block, unsigned long size);

// Sees each byte the reader consumes, once and in order, before the filter
// judges it: the CR bytes it drops and the 0x1A that ends the data included.
// What a caller may observe of a read; Kestrin itself observes nothing.
typedef void ObserveCopyListByte(void *observer, unsigned char byte);

struct CopyListReader {
    ReadCopyListBlock *readBlock;
    void *source;
    ObserveCopyListByte *observe;  // 0 when nothing observes
    void *observer;
    bool finished;  // the list status: once a field read meets the end
    unsigned long next, count;  // the unread bytes are block[next..count)
    unsigned char block[1024];
};

// Makes list ready to read from source through readBlock, unobserved.
void StartCopyList(CopyListReader *list, ReadCopyListBlock *readBlock, void *source);

// Hands every byte that list consumes from now on to observe.
void ObserveCopyList(CopyListReader *list, ObserveCopyListByte *observe, void *observer);

// Marks list finished without reading anything: the list cannot be opened.
void FinishCopyList(CopyListReader *list);

// Reads the next entry into the two fields (each kCopyListFieldSize bytes),
// emptying both first. A field that the end of the data cuts short is
// complete; once the list is finished the fields stay empty.
void ReadCopyListEntry(CopyListReader *list, char *source, char *destination);
