#include "iso_tree.h"

#include <algorithm>

#include "code_page.h"

namespace {

const int kMostDescriptors = 64;  // from block 16 to the set's terminator
const size_t kRecordHead = 33;     // a directory record before its name
const uint64_t kFolderChunk = 32 * kIsoBlockSize;  // a folder is read this much at a time

struct Folder {
    size_t node;
    uint64_t offset;  // of its records in the image
    uint32_t length;
    int depth;
};

// One directory record's fields that the tree keeps.
struct Record {
    uint64_t offset;  // of its data
    uint32_t bytes;
    bool folder, moreExtents, associated;
    std::string_view name;  // as recorded
};

Record ReadRecord(const std::string &b, size_t at)
{
    const unsigned char flags = static_cast<unsigned char>(b[at + 25]);
    // The data follows the extended attribute record, when there is one.
    const uint64_t block = uint64_t(Little32(b, at + 2)) + static_cast<unsigned char>(b[at + 1]);
    return {block * kIsoBlockSize, Little32(b, at + 10), (flags & 2) != 0, (flags & 0x80) != 0, (flags & 4) != 0,
            std::string_view(b).substr(at + kRecordHead, static_cast<unsigned char>(b[at + 32]))};
}

class Reader {
public:
    Reader(uint64_t imageBytes, const ReadImageBytes &read, DiscTree &out)
        : imageBytes_(imageBytes), read_(read), out_(out)
    {
        out_.extentStart = {0, 0};
    }

    // Reads the tree below its root record (34 bytes); false once it found a problem.
    bool ReadTree(const std::string &rootRecord)
    {
        return ReadFoldersOnce(
            std::vector<Folder>{{0, uint64_t(Little32(rootRecord, 2)) * kIsoBlockSize, Little32(rootRecord, 10), 0}},
            [](const Folder &folder) { return folder.offset; },
            [this](const Folder &folder, std::vector<Folder> &pending) { return ReadFolder(folder, pending); }, out_);
    }

private:
    bool Refuse(const Folder &folder, const std::string &problem)
    {
        out_.problem = FolderProblem(out_.tree, folder.node, problem);
        return false;
    }

    bool PastTheEnd(uint64_t offset, uint64_t length) const
    {
        return offset > imageBytes_ || length > imageBytes_ - offset;
    }

    bool ReadFolder(const Folder &folder, std::vector<Folder> &pending)
    {
        // Whole blocks: records never cross a block's end.
        const uint64_t length = (uint64_t(folder.length) + kIsoBlockSize - 1) / kIsoBlockSize * kIsoBlockSize;
        if (PastTheEnd(folder.offset, length))
            return Refuse(folder, "lies past the end of the image");
        if (folder.depth > kMostFolderDepth)
            return Refuse(folder, "is more than " + std::to_string(kMostFolderDepth) + " folders deep");
        lastFile_ = kNoNode;
        for (uint64_t done = 0; done < length;) {
            const size_t chunk = static_cast<size_t>(std::min(kFolderChunk, length - done));
            if (!read_(folder.offset + done, chunk, &chunk_) || chunk_.size() != chunk)
                return Refuse(folder, "cannot be read");
            for (size_t block = 0; block < chunk; block += kIsoBlockSize)
                if (!ReadRecords(block, folder, pending))
                    return false;
            done += chunk;
        }
        return true;
    }

    // The records of the block at start in chunk_.
    bool ReadRecords(size_t start, const Folder &folder, std::vector<Folder> &pending)
    {
        const size_t end = start + kIsoBlockSize;
        for (size_t at = start; at + kRecordHead + 1 <= end;) {
            const size_t length = static_cast<unsigned char>(chunk_[at]);
            if (length < kRecordHead + 1 || at + length > end ||
                kRecordHead + static_cast<unsigned char>(chunk_[at + 32]) > length)
                break;  // the rest of the block is padding
            const Record record = ReadRecord(chunk_, at);
            at += length;
            // "." and "..": a lone 0 or 1 byte names them. An associated
            // file is another system's, never shown.
            if (record.associated ||
                (record.name.size() == 1 && (record.name[0] == 0 || record.name[0] == 1)))
                continue;
            if (!AddRecord(record, folder, pending))
                return false;
        }
        return true;
    }

    bool AddRecord(const Record &record, const Folder &folder, std::vector<Folder> &pending)
    {
        // A file of many extents: each record after the first adds its bytes.
        if (lastFile_ != kNoNode && lastName_ == record.name &&
            !record.folder) {
            AddExtent(lastFile_, record);
            lastFile_ = record.moreExtents ? lastFile_ : kNoNode;
            return true;
        }
        if (++names_ > kMostNames) {
            out_.problem = "the image holds more than " + std::to_string(kMostNames) + " names";
            return false;
        }
        const std::string name =
            ShownIsoName(out_.names == DiscNames::Joliet ? Utf16ToUtf8(record.name, true) : std::string(record.name));
        const size_t node = out_.tree.Add(folder.node, name, record.folder);
        out_.extentStart.push_back(out_.extents.size());
        lastFile_ = kNoNode;
        if (record.folder) {
            pending.push_back({node, record.offset, record.bytes, folder.depth + 1});
            return true;
        }
        AddExtent(node, record);
        if (record.moreExtents) {
            lastFile_ = node;
            lastName_.assign(record.name);
        }
        return true;
    }

    void AddExtent(size_t node, const Record &record)
    {
        out_.extents.push_back({record.offset, record.bytes});
        out_.extentStart.back() = out_.extents.size();
        TreeNode &file = out_.tree[node];
        file.size += record.bytes;
        file.pastEnd = file.pastEnd || PastTheEnd(record.offset, record.bytes);
    }

    uint64_t imageBytes_;
    const ReadImageBytes &read_;
    DiscTree &out_;
    std::string chunk_;
    uint64_t names_ = 0;
    size_t lastFile_ = kNoNode;  // a file whose next record adds an extent
    std::string lastName_;
};

// Whether a supplementary descriptor is Joliet's: its escape sequence.
bool IsJoliet(const std::string &descriptor)
{
    return descriptor[88] == '%' && descriptor[89] == '/' &&
           (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E');
}

// The root record of the tree Windows reads: Joliet's first, else the
// primary one; empty when the image has neither.
std::string RootRecord(const ReadImageBytes &read, DiscNames *names)
{
    std::string descriptor, primary;
    for (int i = 0; i < kMostDescriptors; ++i) {
        if (!read((16 + i) * kIsoBlockSize, kIsoBlockSize, &descriptor) || descriptor.size() != kIsoBlockSize ||
            descriptor.compare(1, 5, "CD001") != 0)
            break;
        const unsigned char type = static_cast<unsigned char>(descriptor[0]);
        if (type == 255)
            break;
        if (type == 2 && IsJoliet(descriptor)) {
            *names = DiscNames::Joliet;
            return descriptor.substr(156, 34);
        }
        if (type == 1 && primary.empty())
            primary = descriptor.substr(156, 34);
    }
    return primary;
}

}  // namespace

bool HasIsoVolume(const ReadImageBytes &read)
{
    DiscNames names;
    return !RootRecord(read, &names).empty();
}

DiscTree ReadIsoTree(uint64_t imageBytes, const ReadImageBytes &read)
{
    DiscTree out;
    const std::string root = RootRecord(read, &out.names);
    if (root.empty()) {
        out.problem = "not an ISO 9660 image (no primary volume descriptor)";
        return out;
    }
    Reader(imageBytes, read, out).ReadTree(root);
    return out;
}
