#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "copy_list_reader.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A list held in memory, handed out in blocks of at most chunk bytes; after
// failAfter bytes every read fails, as a read error would.
struct MemoryList {
    std::string bytes;
    size_t chunk;
    size_t failAfter;
    size_t offset = 0;
};

unsigned long ReadMemoryBlock(void *source, unsigned char *block, unsigned long size)
{
    MemoryList *list = static_cast<MemoryList *>(source);
    size_t left = std::min(list->bytes.size(), list->failAfter) - std::min(list->offset, list->failAfter);
    size_t n = std::min({left, list->chunk, static_cast<size_t>(size)});
    std::copy_n(list->bytes.data() + list->offset, n, block);
    list->offset += n;
    return static_cast<unsigned long>(n);
}

// Every entry that the job would carry out, as the texts its later steps see
// (up to a NUL).
Entries ReadAll(const std::string &bytes, size_t chunk, size_t failAfter = std::string::npos)
{
    MemoryList memory{bytes, chunk, failAfter};
    CopyListReader list;
    StartCopyList(&list, ReadMemoryBlock, &memory);
    Entries entries;
    while (!IsCopyListFinished(&list)) {
        char source[kCopyListFieldSize];
        char destination[kCopyListFieldSize];
        ReadCopyListEntry(&list, source, destination);
        entries.emplace_back(source, destination);
        if (entries.size() > bytes.size() + 1) {
            ADD_FAILURE() << "the reader does not come to an end";
            break;
        }
    }
    return entries;
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

struct ReaderCase {
    const char *what;
    std::string bytes;
    Entries entries;
};

// The last entry of a list whose last line ends with a line feed is an empty
// one: the next source read meets the end at once.
const ReaderCase kReaderCases[] = {
    {"CR LF line ends", "a b\r\nc d\r\n", {{"a", "b"}, {"c", "d"}, {"", ""}}},
    {"LF line ends read alike", "a b\nc d\n", {{"a", "b"}, {"c", "d"}, {"", ""}}},
    {"last line without a line feed", "a b\nc d", {{"a", "b"}, {"c", "d"}}},
    {"a lone CR neither ends a line nor reaches a field", "a b\rc d\r", {{"a", "bc d"}}},
    {"0x1A ends the list mid-line", "a b\nc d\x1A" "e f\n", {{"a", "b"}, {"c", "d"}}},
    {"0x1A inside a source field", "a b\nc\x1A d\n", {{"a", "b"}, {"c", ""}}},
    {"an empty line starts the next source field", "a b\n\nc d\n",
     {{"a", "b"}, {"\nc", "d"}, {"", ""}}},
    {"a line without a blank swallows the next line", "a b\nnoblank\nc d\ne f\n",
     {{"a", "b"}, {"noblank\nc", "d"}, {"e", "f"}, {"", ""}}},
    {"a last line without a blank", "a b\nnoblank\n", {{"a", "b"}, {"noblank\n", ""}}},
    {"a leading blank empties the source", " a b\n", {{"", "a b"}, {"", ""}}},
    {"two blanks: the destination starts with one", "a  b\n", {{"a", " b"}, {"", ""}}},
    {"blanks belong to the destination", "s C:\\A B\\R ME.TXT\n",
     {{"s", "C:\\A B\\R ME.TXT"}, {"", ""}}},
    {"an empty list", "", {{"", ""}}},
    {"only line ends", "\n\r\n\n", {{"\n\n\n", ""}}},
    {"only blanks", "   ", {{"", "  "}}},
    {"a NUL ends a field's text", std::string("a\0z b\0q\nc d\n", 12),
     {{"a", "b"}, {"c", "d"}, {"", ""}}},
    {"bytes 0x80 and above are ordinary", "\xe9t\xe9 \x81\\\xff\n",
     {{"\xe9t\xe9", "\x81\\\xff"}, {"", ""}}},
    {"a source of 258 characters reads cleanly", Repeat('s', 258) + " d\ne f\n",
     {{Repeat('s', 258), "d"}, {"e", "f"}, {"", ""}}},
    {"a source of 259 leaves its blank to the destination", Repeat('s', 259) + " d\ne f\n",
     {{Repeat('s', 259), " d"}, {"e", "f"}, {"", ""}}},
    {"a longer source runs on into the destination", Repeat('s', 261) + " d\n",
     {{Repeat('s', 259), "ss d"}, {"", ""}}},
    {"a destination of 258 characters reads cleanly", "s " + Repeat('d', 258) + "\ne f\n",
     {{"s", Repeat('d', 258)}, {"e", "f"}, {"", ""}}},
    {"a destination of 259 leaves its line feed to the next source",
     "s " + Repeat('d', 259) + "\ne f\n",
     {{"s", Repeat('d', 259)}, {"\ne", "f"}, {"", ""}}},
    {"a longer destination runs on into the next source", "s " + Repeat('d', 300) + "\n",
     {{"s", Repeat('d', 259)}, {Repeat('d', 41) + "\n", ""}}},
};

TEST(CopyListReader, ReadsEntriesInBlocksOfAnySize)
{
    for (const ReaderCase &c : kReaderCases)
        for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(1024)}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(chunk));
            EXPECT_EQ(ReadAll(c.bytes, chunk), c.entries);
        }
}

TEST(CopyListReader, ReadsAListLongerThanItsBlock)
{
    std::string bytes;
    Entries expected;
    for (int i = 0; i < 500; ++i) {
        std::string n = std::to_string(i);
        bytes += "src" + n + " C:\\dst\\" + n + "\r\n";
        expected.emplace_back("src" + n, "C:\\dst\\" + n);
    }
    expected.emplace_back("", "");
    EXPECT_EQ(ReadAll(bytes, 100000), expected);
}

// A read error counts as the end of the data: the entry being read is
// completed as at the end of the file, and nothing after it is read.
TEST(CopyListReader, TakesAReadErrorAsTheEnd)
{
    const std::string bytes = "a b\nc d\ne f\n";
    EXPECT_EQ(ReadAll(bytes, 1024, 6), (Entries{{"a", "b"}, {"c", ""}}));
    EXPECT_EQ(ReadAll(bytes, 3, 6), (Entries{{"a", "b"}, {"c", ""}}));
    EXPECT_EQ(ReadAll(bytes, 1024, 0), (Entries{{"", ""}}));
}

// A caller that wraps the block reader: it keeps each block and checks that
// the reader had consumed the last one whole before asking for it.
struct WatchedList {
    MemoryList memory;
    const CopyListReader *list = nullptr;
    std::string before;  // the blocks before the last
    std::string last;

    // The bytes the reader consumed so far, as the caller can tell them.
    std::string Consumed() const { return before + last.substr(0, CountConsumedInBlock(list)); }
};

unsigned long ReadWatchedBlock(void *source, unsigned char *block, unsigned long size)
{
    WatchedList *watched = static_cast<WatchedList *>(source);
    EXPECT_EQ(CountConsumedInBlock(watched->list), watched->last.size()) << "a block left unconsumed";
    watched->before += watched->last;
    const unsigned long count = ReadMemoryBlock(&watched->memory, block, size);
    watched->last.assign(reinterpret_cast<const char *>(block), count);
    return count;
}

// What a caller may observe: each byte the reader consumes, in order, by the
// time the entry it belongs to is handed back; the CR bytes it drops and the
// Ctrl-Z that ends the data included, nothing after that Ctrl-Z.
TEST(CopyListReader, TellsACallerEachByteItConsumed)
{
    for (size_t chunk : {size_t(1), size_t(7), size_t(1024)}) {
        SCOPED_TRACE(chunk);
        WatchedList watched{{"a b\r\n\rc d\n\x1A" "e f\n", chunk, std::string::npos}};
        CopyListReader list;
        watched.list = &list;
        StartCopyList(&list, ReadWatchedBlock, &watched);
        char source[kCopyListFieldSize];
        char destination[kCopyListFieldSize];
        for (const char *upTo : {"a b\r\n", "a b\r\n\rc d\n", "a b\r\n\rc d\n\x1A"}) {
            ReadCopyListEntry(&list, source, destination);
            EXPECT_EQ(watched.Consumed(), upTo);
        }
        EXPECT_TRUE(IsCopyListFinished(&list));
    }
    for (const ReaderCase &c : kReaderCases) {
        SCOPED_TRACE(c.what);
        WatchedList watched{{c.bytes, 3, std::string::npos}};
        CopyListReader list;
        watched.list = &list;
        StartCopyList(&list, ReadWatchedBlock, &watched);
        while (!IsCopyListFinished(&list)) {
            char source[kCopyListFieldSize];
            char destination[kCopyListFieldSize];
            ReadCopyListEntry(&list, source, destination);
        }
        const size_t ctrlZ = c.bytes.find('\x1A');
        EXPECT_EQ(watched.Consumed(), c.bytes.substr(0, ctrlZ + (ctrlZ != std::string::npos)));
    }
}

// A list that could not be opened yields one empty entry and nothing more.
TEST(CopyListReader, AFinishedListYieldsEmptyFields)
{
    CopyListReader list;
    FinishCopyList(&list);
    char source[kCopyListFieldSize] = "old";
    char destination[kCopyListFieldSize] = "old";
    ReadCopyListEntry(&list, source, destination);
    EXPECT_TRUE(IsCopyListFinished(&list));
    EXPECT_STREQ(source, "");
    EXPECT_STREQ(destination, "");
}

}  // namespace
