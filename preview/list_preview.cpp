#include "list_preview.h"

#include <algorithm>
#include <cctype>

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
     "an empty line before this one: the source begins with a line feed, so nothing is copied"},
    {ListTrap::LeadingBlank, "leading-blank",
     "the line begins with a blank: the source is empty and nothing is copied"},
    {ListTrap::TwoBlanks, "two-blanks",
     "a second blank between the fields: the destination begins with a blank"},
    {ListTrap::LoneCr, "lone-cr",
     "a CR without a line feed after it: it is dropped, and the lines on either side run together"},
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
     "the list ends before a destination: nothing is copied"},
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

// The list handed to Kestrin's reader one byte at a time, so that after each
// entry the offset says exactly how far the reader has consumed.
struct ByteSource {
    const std::string *bytes;
    size_t offset;
};

unsigned long ReadOneByte(void *source, unsigned char *block, unsigned long)
{
    ByteSource *s = static_cast<ByteSource *>(source);
    if (s->offset >= s->bytes->size())
        return 0;
    block[0] = static_cast<unsigned char>((*s->bytes)[s->offset++]);
    return 1;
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

bool ListPreview::flagged() const
{
    if (!listTraps.empty())
        return true;
    return std::any_of(entries.begin(), entries.end(),
                       [](const EntryPreview &e) { return !e.traps.empty(); });
}

ListPreview PreviewCopyList(const std::string &bytes)
{
    ListPreview preview;
    ByteSource source{&bytes, 0};
    CopyListReader list;
    StartCopyList(&list, ReadOneByte, &source);

    while (!list.finished) {
        size_t start = source.offset;
        char sourceField[kCopyListFieldSize];
        char destinationField[kCopyListFieldSize];
        ReadCopyListEntry(&list, sourceField, destinationField);
        const std::string raw = bytes.substr(start, source.offset - start);

        EntryPreview entry;
        entry.line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + start, '\n'));
        entry.source = sourceField;
        entry.destination = destinationField;
        entry.makesFolders = false;
        entry.rootEntered = false;

        // The end of the list after a last line end: nothing happens.
        if (entry.source.empty() && entry.destination.empty() &&
            raw.find_first_not_of(std::string("\r\x1A", 2)) == std::string::npos)
            break;

        const size_t lineFeed = entry.source.find('\n');
        if (lineFeed == 0)
            AddTrap(entry.traps, ListTrap::EmptyLine);
        // Text and then a line end in one source: its line had no blank.
        const size_t text = entry.source.find_first_not_of('\n');
        if (text != std::string::npos && entry.source.find('\n', text) != std::string::npos)
            AddTrap(entry.traps, ListTrap::LineWithoutBlank);
        if (entry.source.empty() && !raw.empty() && raw[0] == ' ')
            AddTrap(entry.traps, ListTrap::LeadingBlank);
        if (!entry.source.empty() && entry.destination.empty() && list.finished)
            AddTrap(entry.traps, ListTrap::NoDestination);
        if (!entry.destination.empty() && entry.destination[0] == ' ')
            AddTrap(entry.traps, ListTrap::TwoBlanks);
        if (std::char_traits<char>::length(sourceField) >= kCopyListFieldLength)
            AddTrap(entry.traps, ListTrap::SourceCut);
        if (std::char_traits<char>::length(destinationField) >= kCopyListFieldLength)
            AddTrap(entry.traps, ListTrap::DestinationCut);
        if (raw.find('\0') != std::string::npos)
            AddTrap(entry.traps, ListTrap::NulByte);
        for (size_t cr = raw.find('\r'); cr != std::string::npos; cr = raw.find('\r', cr + 1))
            if (start + cr + 1 >= bytes.size() || bytes[start + cr + 1] != '\n')
                AddTrap(entry.traps, ListTrap::LoneCr);

        DescribeDestination(entry);
        if (entry.source.empty() || entry.destination.empty())
            entry.copy = CopyOutcome::None;
        else if (lineFeed != std::string::npos || entry.destination.back() == '\\')
            entry.copy = CopyOutcome::MustFail;
        else
            entry.copy = CopyOutcome::Attempted;
        preview.entries.push_back(entry);
    }

    // A Ctrl-Z that the reader stopped at, with more of the file after it.
    size_t ctrlZ = bytes.find('\x1A');
    if (ctrlZ != std::string::npos && bytes.find_first_not_of('\x1A', ctrlZ) != std::string::npos) {
        AddTrap(preview.listTraps, ListTrap::CtrlZBeforeEnd);
        preview.ctrlZLine = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + ctrlZ, '\n'));
    }
    return preview;
}
