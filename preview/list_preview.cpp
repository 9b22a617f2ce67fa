#include "list_preview.h"

#include <algorithm>
#include <cstring>

#include "copy_list_reader.h"
#include "destination_path.h"
#include "htm_names.h"
#include "windows_names.h"

namespace {

struct TrapText {
    ListTrap trap;
    const char *name;
    const char *message;
};

const TrapText kTraps[] = {
    {ListTrap::LineWithoutBlank, "line-without-blank",
     "a line without a blank: its source runs on across the line end into the next line, "
     "so nothing is copied for either"},
    {ListTrap::EmptyLine, "empty-line",
     "this line is empty: the source read from it runs on into the next line and begins with a "
     "line feed, so nothing is copied for that line (its folders are still made)"},
    {ListTrap::LeadingBlank, "leading-blank",
     "the line begins with a blank: the source is empty and nothing is copied"},
    {ListTrap::TwoBlanks, "two-blanks",
     "a second blank between the fields: the destination begins with a blank"},
    {ListTrap::LoneCr, "lone-cr",
     "a CR without a line feed after it: it is dropped, and the text on either side of it runs "
     "together"},
    {ListTrap::CtrlZBeforeEnd, "ctrl-z-before-end",
     "a Ctrl-Z ends the list before the end of the file: nothing after it is read"},
    {ListTrap::SourceCut, "source-cut",
     "the source field has 259 characters or more: it is cut there, and what follows starts "
     "the destination"},
    {ListTrap::DestinationCut, "destination-cut",
     "the destination field has 259 characters or more: it is cut there, and what follows "
     "starts the next entry"},
    {ListTrap::NulByte, "nul-byte", "a NUL byte: the field's text ends there"},
    {ListTrap::NoDestination, "no-destination",
     "no destination follows the source: nothing is copied"},
    {ListTrap::RelativeDestination, "relative-destination",
     "the destination does not start with a drive letter, a colon and a backslash: it "
     "resolves against the folder Kestrin is started in"},
    {ListTrap::NetworkDestination, "network-destination",
     "the destination is on a network share: no folders are made, so they must exist"},
    {ListTrap::DestinationEndsWithBackslash, "destination-ends-with-backslash",
     "the destination ends with a backslash: its folders are made, but the copy must fail"},
    {ListTrap::DoubledBackslashes, "doubled-backslashes",
     "doubled backslashes in the destination: no empty folder name is made, and the copy "
     "goes to the path as written"},
    {ListTrap::NoDriveRoot, "no-drive-root",
     "the text before the destination's first colon is not a drive letter: no drive root can be "
     "entered, so its folders are made in the folder Kestrin is started in"},
};

const TrapText &Text(ListTrap trap)
{
    return *std::find_if(std::begin(kTraps), std::end(kTraps),
                         [trap](const TrapText &t) { return t.trap == trap; });
}

// What the reader's bytes tell of one entry beyond its two fields, seen as
// the reader consumes them.
struct EntryBytes {
    long long line = 0;           // the line its first byte stands on
    bool atLineStart = false;     // that byte starts a line
    bool sawByte = false;
    unsigned char firstByte = 0;  // past the filter
    bool nul = false;
    bool loneCr = false;
};

// Watches every byte Kestrin's reader consumes: it hands the reader its
// blocks and keeps a copy of the last, and after each entry it looks at what
// the reader consumed of that block since (CountConsumedInBlock). The copy
// also shows what follows a Ctrl-Z.
struct ListWatch {
    ReadCopyListBlock *read;
    void *source;
    unsigned char block[kCopyListBlockSize];
    unsigned long blockCount = 0;
    unsigned long blockSeen = 0;      // block[0..blockSeen) has been looked at
    unsigned long long consumed = 0;  // bytes the reader consumed, in all

    long long lineFeeds = 0;
    unsigned long long lineStart = 0;  // consumed where the last line starts: the list starts one
    bool pendingCr = false;
    bool plainText = false;  // an ordinary byte now tells nothing new of the entry
    bool ctrlZ = false;
    long long ctrlZLine = 0;
    EntryBytes entry;

    void BeginEntry()
    {
        entry = EntryBytes();
        entry.line = lineFeeds + 1;
        entry.atLineStart = lineStart == consumed;
        pendingCr = plainText = false;
    }

    // Looks at what the reader consumed of the block up to consumedInBlock.
    void SeeUpTo(unsigned long consumedInBlock)
    {
        consumedInBlock = std::min(consumedInBlock, blockCount);
        if (consumedInBlock > blockSeen)
            See(block + blockSeen, consumedInBlock - blockSeen);
        blockSeen = consumedInBlock;
    }

    void See(const unsigned char *bytes, unsigned long count)
    {
        const unsigned long long runStart = consumed;
        unsigned long i = 0;
        for (;;) {
            // Most bytes are text inside an entry: nothing to note.
            if (plainText)
                i = SkipText(bytes, i, count);
            if (i == count)
                break;
            consumed = runStart + i + 1;
            SeeAnyByte(bytes[i++]);
        }
        consumed = runStart + count;
    }

    // The index of the first byte from i on that is a line end, a control
    // byte or Ctrl-Z, or count when there is none. Every byte of a list
    // passes here, so it looks at eight at a time: a word holds a byte below
    // 0x1B exactly when (word - 0x1B in each byte) & ~word & 0x80 in each
    // byte is not zero.
    static unsigned long SkipText(const unsigned char *bytes, unsigned long i, unsigned long count)
    {
        const unsigned long long ones = 0x0101010101010101ull;
        for (; i + 8 <= count; i += 8) {
            unsigned long long word;
            std::memcpy(&word, bytes + i, 8);
            if ((word - ones * 0x1B) & ~word & ones * 0x80)
                break;
        }
        while (i < count && bytes[i] > 0x1A)
            ++i;
        return i;
    }

    void SeeAnyByte(unsigned char b)
    {
        if (b == 0x1A) {
            // Ends the data: a CR before it runs nothing together.
            ctrlZ = true;
            ctrlZLine = lineFeeds + 1;
            pendingCr = false;
            return;
        }
        if (b == '\r') {
            pendingCr = true;
            plainText = false;
            return;
        }
        entry.loneCr |= pendingCr && b != '\n';
        pendingCr = false;
        if (!entry.sawByte) {
            entry.sawByte = true;
            entry.firstByte = b;
        }
        entry.nul |= b == '\0';
        if (b == '\n') {
            ++lineFeeds;
            lineStart = consumed;
        }
        plainText = true;
    }
};

// The reader asks for a block only once it has consumed the last whole: the
// rest of that block belongs to the entry being read.
unsigned long ReadWatched(void *watched, unsigned char *block, unsigned long size)
{
    ListWatch *watch = static_cast<ListWatch *>(watched);
    watch->SeeUpTo(watch->blockCount);
    const unsigned long count = watch->read(watch->source, block, size);
    watch->blockCount = std::min<unsigned long>(count, sizeof watch->block);
    watch->blockSeen = 0;
    std::memcpy(watch->block, block, watch->blockCount);
    return count;
}

// Bytes after the Ctrl-Z that would have done nothing had Kestrin read on:
// more Ctrl-Z bytes, line ends and blanks.
bool IsIdleAfterCtrlZ(unsigned char byte)
{
    return byte == 0x1A || byte == '\r' || byte == '\n' || byte == ' ';
}

// True when what follows the reader's position holds a byte that would have
// done something; reads on only as far as it must to tell.
bool MoreAfterCtrlZ(const ListWatch &watch)
{
    for (unsigned long i = watch.blockSeen; i < watch.blockCount; ++i)
        if (!IsIdleAfterCtrlZ(watch.block[i]))
            return true;
    unsigned char block[kCopyListBlockSize];
    for (;;) {
        const unsigned long count = watch.read(watch.source, block, sizeof block);
        if (count == 0)
            return false;
        for (unsigned long i = 0; i < count && i < sizeof block; ++i)
            if (!IsIdleAfterCtrlZ(block[i]))
                return true;
    }
}

bool OnlyBlanksAndLineFeeds(const std::string &text)
{
    for (char c : text)
        if (c != ' ' && c != '\n')
            return false;
    return true;
}

// Blanks and line ends alone (the end of the list after its last line end, a
// blank line): no folder step and no copy, and none was meant.
bool DoesNothing(const EntryPreview &entry, const EntryBytes &bytes)
{
    return !bytes.nul && OnlyBlanksAndLineFeeds(entry.source) &&
           OnlyBlanksAndLineFeeds(entry.destination) &&
           (entry.source.empty() || entry.destination.empty());
}

// The traps that the fields and their bytes show, in the order reports give them.
struct FieldTrap {
    ListTrap trap;
    bool (*applies)(const EntryPreview &entry, const EntryBytes &bytes);
};

const FieldTrap kFieldTraps[] = {
    // A line feed that starts a line of its own; after a destination cut at
    // 259 characters it is that line's own end instead, and the cut is
    // flagged on that entry.
    {ListTrap::EmptyLine,
     [](const EntryPreview &e, const EntryBytes &b) {
         return !e.source.empty() && e.source[0] == '\n' && b.atLineStart;
     }},
    // Text and then a line end in one source: its line had no blank.
    {ListTrap::LineWithoutBlank,
     [](const EntryPreview &e, const EntryBytes &) {
         const size_t text = e.source.find_first_not_of('\n');
         return text != std::string::npos && e.source.find('\n', text) != std::string::npos;
     }},
    {ListTrap::LeadingBlank,
     [](const EntryPreview &e, const EntryBytes &b) {
         return e.source.empty() && b.sawByte && b.firstByte == ' ';
     }},
    {ListTrap::NoDestination,
     [](const EntryPreview &e, const EntryBytes &) {
         return !e.source.empty() && e.destination.empty();
     }},
    {ListTrap::TwoBlanks,
     [](const EntryPreview &e, const EntryBytes &) {
         return !e.destination.empty() && e.destination[0] == ' ';
     }},
    {ListTrap::SourceCut,
     [](const EntryPreview &e, const EntryBytes &) { return e.source.size() >= kCopyListFieldLength; }},
    {ListTrap::DestinationCut,
     [](const EntryPreview &e, const EntryBytes &) {
         return e.destination.size() >= kCopyListFieldLength;
     }},
    {ListTrap::NulByte, [](const EntryPreview &, const EntryBytes &b) { return b.nul; }},
    {ListTrap::LoneCr, [](const EntryPreview &, const EntryBytes &b) { return b.loneCr; }},
};

// Two backslashes in a row that do not start the text (those name a share).
// A plain loop: destinations are short, and this runs for every entry.
bool HasDoubledBackslashAfterStart(const std::string &text)
{
    for (size_t i = 2; i < text.size(); ++i)
        if (text[i] == '\\' && text[i - 1] == '\\')
            return true;
    return false;
}

// The destination's form, and the folder step as Kestrin's own split makes it.
void DescribeDestination(EntryPreview &entry)
{
    const std::string &destination = entry.destination;
    if (destination.empty())
        return;
    if (IsShareForm(destination))
        entry.traps.push_back(ListTrap::NetworkDestination);
    else if (!IsDriveForm(destination))
        entry.traps.push_back(ListTrap::RelativeDestination);
    if (destination.back() == '\\')
        entry.traps.push_back(ListTrap::DestinationEndsWithBackslash);
    if (HasDoubledBackslashAfterStart(destination))
        entry.traps.push_back(ListTrap::DoubledBackslashes);

    const unsigned length = FindFolderPartLength(destination.c_str());
    entry.makesFolders = length > 0;
    if (!entry.makesFolders)
        return;
    char folderPart[kCopyListFieldSize];
    char driveRoot[kDriveRootSize];
    char *chain = SplitFolderPart(destination.c_str(), length, folderPart, driveRoot);
    entry.driveRoot = driveRoot;
    entry.rootEntered = IsDriveForm(entry.driveRoot);
    while (char *name = CutChainPiece(&chain))
        entry.folders.emplace_back(name);
    if (!entry.rootEntered && !entry.folders.empty())
        entry.traps.push_back(ListTrap::NoDriveRoot);
}

CopyOutcome ChooseCopy(const EntryPreview &entry)
{
    if (entry.source.empty() || entry.destination.empty())
        return CopyOutcome::None;
    // No file name holds a line feed, and none is empty.
    if (entry.source.find('\n') != std::string::npos || entry.destination.back() == '\\')
        return CopyOutcome::MustFail;
    return CopyOutcome::Attempted;
}

// Fills entry from the two fields Kestrin read and what their bytes showed;
// false for an entry that does nothing and is not shown.
bool DescribeEntry(const char *source, const char *destination, const EntryBytes &bytes,
                   EntryPreview &entry)
{
    entry.line = bytes.line;
    entry.source = source;
    entry.destination = destination;
    entry.makesFolders = false;
    entry.driveRoot.clear();
    entry.rootEntered = false;
    entry.folders.clear();
    entry.traps.clear();
    if (DoesNothing(entry, bytes))
        return false;
    for (const FieldTrap &rule : kFieldTraps)
        if (rule.applies(entry, bytes))
            entry.traps.push_back(rule.trap);
    DescribeDestination(entry);
    entry.copy = ChooseCopy(entry);
    return true;
}

}  // namespace

const char *TrapName(ListTrap trap)
{
    return Text(trap).name;
}

const char *TrapMessage(ListTrap trap)
{
    return Text(trap).message;
}

const char *CopyName(CopyOutcome copy)
{
    switch (copy) {
    case CopyOutcome::Attempted: return "attempted";
    case CopyOutcome::MustFail: return "must-fail";
    default: return "none";
    }
}

ListEnd PreviewCopyList(ReadCopyListBlock *readBlock, void *source,
                        const std::function<bool(const EntryPreview &)> &onEntry)
{
    ListWatch watch;
    watch.read = readBlock;
    watch.source = source;
    CopyListReader list;
    StartCopyList(&list, ReadWatched, &watch);

    EntryPreview entry;
    while (!IsCopyListFinished(&list)) {
        watch.BeginEntry();
        char sourceField[kCopyListFieldSize];
        char destinationField[kCopyListFieldSize];
        ReadCopyListEntry(&list, sourceField, destinationField);
        watch.SeeUpTo(CountConsumedInBlock(&list));
        if (DescribeEntry(sourceField, destinationField, watch.entry, entry) && !onEntry(entry))
            return {};
    }

    ListEnd end;
    if (watch.ctrlZ && MoreAfterCtrlZ(watch)) {
        end.ctrlZBeforeEnd = true;
        end.ctrlZLine = watch.ctrlZLine;
    }
    return end;
}

void ListTally::Count(const EntryPreview &entry)
{
    ++entries;
    copies += entry.copy == CopyOutcome::Attempted;
    flagged += !entry.traps.empty();
}

bool ListTally::Flagged(const ListEnd &end) const
{
    return flagged > 0 || end.ctrlZBeforeEnd;
}

bool ListPreview::flagged() const
{
    ListTally tally;
    for (const EntryPreview &entry : entries)
        tally.Count(entry);
    return tally.Flagged(end);
}

namespace {

struct HeldBytes {
    const std::string *bytes;
    size_t offset;
};

unsigned long ReadHeldBytes(void *source, unsigned char *block, unsigned long size)
{
    HeldBytes *held = static_cast<HeldBytes *>(source);
    const size_t count = std::min<size_t>(size, held->bytes->size() - held->offset);
    std::memcpy(block, held->bytes->data() + held->offset, count);
    held->offset += count;
    return static_cast<unsigned long>(count);
}

}  // namespace

ListEnd PreviewCopyList(const std::string &bytes, const std::function<bool(const EntryPreview &)> &onEntry)
{
    HeldBytes held{&bytes, 0};
    return PreviewCopyList(ReadHeldBytes, &held, onEntry);
}

ListPreview PreviewCopyList(const std::string &bytes)
{
    ListPreview preview;
    preview.end = PreviewCopyList(bytes, [&](const EntryPreview &entry) {
        preview.entries.push_back(entry);
        return true;
    });
    return preview;
}
