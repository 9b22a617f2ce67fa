#include "list_preview.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "copy_list_reader.h"
#include "destination_path.h"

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

bool IsDriveForm(const std::string &destination)
{
    return destination.size() >= 3 && std::isalpha(static_cast<unsigned char>(destination[0])) &&
           destination[1] == ':' && destination[2] == '\\';
}

void AddTrap(std::vector<ListTrap> &traps, ListTrap trap)
{
    if (std::find(traps.begin(), traps.end(), trap) == traps.end())
        traps.push_back(trap);
}

void DescribeDestination(EntryPreview &entry)
{
    const std::string &destination = entry.destination;
    if (destination.empty())
        return;
    if (destination.compare(0, 2, "\\\\") == 0)
        AddTrap(entry.traps, ListTrap::NetworkDestination);
    else if (!IsDriveForm(destination))
        AddTrap(entry.traps, ListTrap::RelativeDestination);
    if (destination.back() == '\\')
        AddTrap(entry.traps, ListTrap::DestinationEndsWithBackslash);
    if (destination.find("\\\\", 1) != std::string::npos)
        AddTrap(entry.traps, ListTrap::DoubledBackslashes);

    unsigned length = FindFolderPartLength(destination.c_str());
    entry.makesFolders = length > 0;
    if (!entry.makesFolders)
        return;
    char folderPart[kCopyListFieldSize];
    destination.copy(folderPart, length);
    folderPart[length] = '\0';
    char driveRoot[kDriveRootSize];
    char *chain = SplitDriveRoot(folderPart, driveRoot);
    entry.driveRoot = driveRoot;
    entry.rootEntered = IsDriveForm(entry.driveRoot);
    while (char *name = CutChainPiece(&chain))
        entry.folders.push_back(name);
    if (!entry.rootEntered && !entry.folders.empty())
        AddTrap(entry.traps, ListTrap::NoDriveRoot);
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


namespace {

// Sits between Kestrin's reader and the list's source and looks at every
// byte the reader consumes, once: the reader's block is looked at just
// before it is refilled, and after each entry up to where the reader stands.
struct ByteTap {
    ReadCopyListBlock *read;
    void *source;
    CopyListReader *list;
    unsigned long mark = 0;  // list->block[mark..] not yet looked at

    long long lineFeeds = 0;
    unsigned char lastByte = '\n';  // the last byte past the filter; the list starts a line
    bool ctrlZ = false;
    long long ctrlZLine = 0;

    // The entry being read.
    long long entryLine = 0;
    bool atLineStart = true;
    bool sawByte = false;
    unsigned char firstByte = 0;
    bool nul = false;
    bool pendingCr = false;
    bool loneCr = false;

    void BeginEntry()
    {
        entryLine = lineFeeds + 1;
        atLineStart = lastByte == '\n';
        sawByte = nul = pendingCr = loneCr = false;
    }

    void Look(const unsigned char *bytes, unsigned long count)
    {
        for (unsigned long i = 0; i < count; ++i) {
            const unsigned char b = bytes[i];
            if (b == 0x1A) {
                // Ends the data: a CR before it runs nothing together.
                ctrlZ = true;
                ctrlZLine = lineFeeds + 1;
                pendingCr = false;
                continue;
            }
            if (b == '\r') {
                pendingCr = true;
                continue;
            }
            if (pendingCr && b != '\n')
                loneCr = true;
            pendingCr = false;
            if (!sawByte) {
                sawByte = true;
                firstByte = b;
            }
            nul |= b == '\0';
            lineFeeds += b == '\n';
            lastByte = b;
        }
    }

    // Looks at what the reader has consumed of its block so far.
    void CatchUp()
    {
        Look(list->block + mark, list->next - mark);
        mark = list->next;
    }
};

unsigned long TapRead(void *tapped, unsigned char *block, unsigned long size)
{
    ByteTap *tap = static_cast<ByteTap *>(tapped);
    // The reader refills only once it has consumed its whole block.
    tap->Look(block + tap->mark, tap->list->count - tap->mark);
    tap->mark = 0;
    return tap->read(tap->source, block, size);
}

// Bytes after the Ctrl-Z that would have done nothing had Kestrin read on:
// more Ctrl-Z bytes, line ends and blanks.
bool IsIdleAfterCtrlZ(unsigned char byte)
{
    return byte == 0x1A || byte == '\r' || byte == '\n' || byte == ' ';
}

// True when what follows the reader's position holds a byte that would have
// done something; reads on only as far as it must to tell.
bool MoreAfterCtrlZ(CopyListReader &list, ReadCopyListBlock *read, void *source)
{
    for (unsigned long i = list.next; i < list.count; ++i)
        if (!IsIdleAfterCtrlZ(list.block[i]))
            return true;
    unsigned char block[1024];
    for (;;) {
        unsigned long count = read(source, block, sizeof block);
        if (count == 0)
            return false;
        for (unsigned long i = 0; i < count; ++i)
            if (!IsIdleAfterCtrlZ(block[i]))
                return true;
    }
}

bool OnlyBlanksAndLineFeeds(const std::string &text)
{
    return text.find_first_not_of(" \n") == std::string::npos;
}

}  // namespace

ListEnd PreviewCopyList(ReadCopyListBlock *readBlock, void *source,
                        const std::function<bool(const EntryPreview &)> &onEntry)
{
    CopyListReader list;
    ByteTap tap;
    tap.read = readBlock;
    tap.source = source;
    tap.list = &list;
    StartCopyList(&list, TapRead, &tap);

    EntryPreview entry;
    while (!list.finished) {
        tap.BeginEntry();
        char sourceField[kCopyListFieldSize];
        char destinationField[kCopyListFieldSize];
        ReadCopyListEntry(&list, sourceField, destinationField);
        tap.CatchUp();

        entry.line = tap.entryLine;
        entry.source = sourceField;
        entry.destination = destinationField;
        entry.makesFolders = false;
        entry.driveRoot.clear();
        entry.rootEntered = false;
        entry.folders.clear();
        entry.traps.clear();

        // Blanks and line ends alone (the end of the list after its last line
        // end, a blank line): no folder step and no copy, and none was meant.
        if (!tap.nul && OnlyBlanksAndLineFeeds(entry.source) &&
            OnlyBlanksAndLineFeeds(entry.destination) &&
            (entry.source.empty() || entry.destination.empty()))
            continue;

        const size_t lineFeed = entry.source.find('\n');
        // A line feed that starts a line of its own; after a destination cut
        // at 259 characters it is that line's own end instead, and the cut is
        // flagged on that entry.
        if (lineFeed == 0 && tap.atLineStart)
            AddTrap(entry.traps, ListTrap::EmptyLine);
        // Text and then a line end in one source: its line had no blank.
        const size_t text = entry.source.find_first_not_of('\n');
        if (text != std::string::npos && entry.source.find('\n', text) != std::string::npos)
            AddTrap(entry.traps, ListTrap::LineWithoutBlank);
        if (entry.source.empty() && tap.sawByte && tap.firstByte == ' ')
            AddTrap(entry.traps, ListTrap::LeadingBlank);
        if (!entry.source.empty() && entry.destination.empty())
            AddTrap(entry.traps, ListTrap::NoDestination);
        if (!entry.destination.empty() && entry.destination[0] == ' ')
            AddTrap(entry.traps, ListTrap::TwoBlanks);
        if (std::strlen(sourceField) >= kCopyListFieldLength)
            AddTrap(entry.traps, ListTrap::SourceCut);
        if (std::strlen(destinationField) >= kCopyListFieldLength)
            AddTrap(entry.traps, ListTrap::DestinationCut);
        if (tap.nul)
            AddTrap(entry.traps, ListTrap::NulByte);
        if (tap.loneCr)
            AddTrap(entry.traps, ListTrap::LoneCr);

        DescribeDestination(entry);
        if (entry.source.empty() || entry.destination.empty())
            entry.copy = CopyOutcome::None;
        else if (lineFeed != std::string::npos || entry.destination.back() == '\\')
            entry.copy = CopyOutcome::MustFail;
        else
            entry.copy = CopyOutcome::Attempted;
        if (!onEntry(entry))
            return {};
    }

    ListEnd end;
    if (tap.ctrlZ && MoreAfterCtrlZ(list, readBlock, source)) {
        end.ctrlZBeforeEnd = true;
        end.ctrlZLine = tap.ctrlZLine;
    }
    return end;
}

bool ListPreview::flagged() const
{
    return end.ctrlZBeforeEnd ||
           std::any_of(entries.begin(), entries.end(),
                       [](const EntryPreview &e) { return !e.traps.empty(); });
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

ListPreview PreviewCopyList(const std::string &bytes)
{
    ListPreview preview;
    HeldBytes held{&bytes, 0};
    preview.end = PreviewCopyList(ReadHeldBytes, &held, [&](const EntryPreview &entry) {
        preview.entries.push_back(entry);
        return true;
    });
    return preview;
}
