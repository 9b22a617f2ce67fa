/*
 * Implements the copy-list reader on one CopyListReader state, which StartCopyList or
 * FinishCopyList must set up before any entry is read. ReadFilteredByte refills the single block
 * through readBlock once every byte is consumed, then drops CR and stops at 0x1A. ReadField
 * gathers bytes up to a delimiter or the field limit, and ReadCopyListEntry reads the source field
 * and then the destination field.
 */
#include "copy_list_reader.h"

void StartCopyList(CopyListReader *list, ReadCopyListBlock *readBlock, void *source)
{
    list->readBlock = readBlock;
    list->source = source;
    list->finished = false;
    list->next = 0;
    list->count = 0;
}

void FinishCopyList(CopyListReader *list)
{
    list->readBlock = 0;
    list->source = 0;
    list->finished = true;
    list->next = 0;
    list->count = 0;
}

unsigned long CountConsumedInBlock(const CopyListReader *list)
{
    return list->next;
}

// Consumes the next byte that passes the text filter into *c; false at the end
// of the data, which is final.
static bool ReadFilteredByte(CopyListReader *list, unsigned char *c)
{
    for (;;) {
        if (list->next == list->count) {
            list->count = list->readBlock(list->source, list->block, sizeof list->block);
            list->next = 0;
            // A count larger than the block is treated as the end, so next never runs past the
            // block.
            if (list->count == 0 || list->count > sizeof list->block)
                return false;
        }
        unsigned char byte = list->block[list->next++];
        if (byte == 0x1A)
            return false;
        if (byte != '\r') {
            *c = byte;
            return true;
        }
    }
}

static void ReadField(CopyListReader *list, char *field, unsigned char delimiter)
{
    unsigned stored = 0;
    // The limit is checked before reading, so a full field leaves its delimiter to start the next
    // field.
    while (!list->finished && stored < kCopyListFieldLength) {
        unsigned char c;
        if (!ReadFilteredByte(list, &c)) {
            list->finished = true;
            break;
        }
        if (c == delimiter)
            break;
        field[stored++] = static_cast<char>(c);
    }
    // The field is written up to index kCopyListFieldLength, so it needs kCopyListFieldSize bytes.
    field[stored] = '\0';
}

void ReadCopyListEntry(CopyListReader *list, char *source, char *destination)
{
    ReadField(list, source, ' ');
    ReadField(list, destination, '\n');
}
