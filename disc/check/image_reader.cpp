#include "image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "iso_status.h"
#include "tree_walk.h"
#include "volume_descriptor.h"

#define LIBISOFS_WITHOUT_LIBBURN yes
extern "C" {
#include <libisofs/libisofs.h>
}

namespace {

IsoReadOpts *WindowsReadOptions()
{
    IsoReadOpts *options = nullptr;
    if (iso_read_opts_new(&options, 0) < 0)
        return nullptr;
    // Windows reads neither Rock Ridge nor ISO 9660:1999, and keeps no
    // checksums; names are shown by our own rule (ShownIsoName).
    iso_read_opts_set_no_rockridge(options, 1);
    iso_read_opts_set_no_iso1999(options, 1);
    iso_read_opts_set_no_aaip(options, 1);
    iso_read_opts_set_no_md5(options, 1);
    iso_read_opts_set_preferjoliet(options, 1);
    iso_read_opts_set_ecma119_map(options, 0);
    iso_read_opts_set_joliet_map(options, 0);
    // ISO 9660 names pass as the bytes they are, with no conversion a name.
    iso_read_opts_set_input_charset(options, "UTF-8");
    return options;
}

// What the descriptor at block 16 tells before libisofs reads the image:
// empty when the image looks whole, else why not.
std::string LookAtDescriptor(const std::string &path, off_t fileSize, bool device)
{
    unsigned char block[kDescriptorSize];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    const ssize_t n = pread(fd, block, sizeof block, kDescriptorOffset);
    const int readError = errno;
    close(fd);
    if (n < 0)
        return std::strerror(readError);
    uint64_t bytes = 0;
    if (n < static_cast<ssize_t>(sizeof block) || !ReadPrimaryDescriptor(block, &bytes))
        return "not an ISO 9660 image (no primary volume descriptor at block 16)";
    // A device's size is not its file's: it is read as it is.
    if (!device && static_cast<uint64_t>(fileSize) < bytes)
        return "cut short: it holds " + std::to_string(fileSize) + " of the " + std::to_string(bytes) +
               " bytes its volume records";
    return "";
}

}  // namespace

struct DiscImage::Handles {
    IsoImage *image = nullptr;
    std::vector<IsoNode *> nodes;  // by tree node; null for the root
    std::unordered_set<uint32_t> filesPastEnd;  // their first blocks
    bool started = false;
    ~Handles()
    {
        if (image)
            iso_image_unref(image);
        if (started)
            iso_finish();
    }
};

DiscImage::DiscImage() : handles_(new Handles) {}
DiscImage::~DiscImage() = default;

namespace {

// Adds folder's children to tree below parent, folders before going down
// into them, and notes each node's libisofs handle.
void AddChildren(IsoDir *folder, size_t parent, NameTree &tree, std::vector<IsoNode *> &nodes)
{
    std::vector<std::pair<IsoDir *, size_t>> below;
    IsoDirIter *iter = nullptr;
    if (iso_dir_get_children(folder, &iter) < 0)
        return;
    IsoNode *node;
    while (iso_dir_iter_next(iter, &node) == 1) {
        const enum IsoNodeType type = iso_node_get_type(node);
        if (type != LIBISO_DIR && type != LIBISO_FILE && type != LIBISO_BOOT)
            continue;
        const bool isFolder = type == LIBISO_DIR;
        const uint64_t size = type == LIBISO_FILE ? iso_file_get_size(reinterpret_cast<IsoFile *>(node)) : 0;
        const size_t added = tree.Add(parent, ShownIsoName(iso_node_get_name(node)), isFolder, size);
        nodes.resize(added + 1, nullptr);
        nodes[added] = node;
        if (isFolder)
            below.emplace_back(reinterpret_cast<IsoDir *>(node), added);
    }
    iso_dir_iter_free(iter);
    for (const auto &[dir, index] : below)
        AddChildren(dir, index, tree, nodes);
}

}  // namespace

namespace {

// Why path is no image to read, before libisofs is asked; empty when it
// may be one.
std::string FileProblem(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
        return "not a file";
    return LookAtDescriptor(path, info.st_size, S_ISBLK(info.st_mode));
}

// The image's folders walked before libisofs imports them (tree_walk.h):
// empty when sound, else why the image cannot be read.
std::string WalkTrees(const std::string &path, std::unordered_set<uint32_t> *filesPastEnd)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        const std::string problem = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return problem;
    }
    // A device's size is not its file's: it is taken as unbounded.
    const uint64_t bytes = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : UINT64_MAX;
    TreeWalk walk = WalkImageTrees(bytes, [fd](uint64_t offset, size_t size, std::string *out) {
        out->resize(size);
        const ssize_t n = pread(fd, out->data(), size, static_cast<off_t>(offset));
        return n == static_cast<ssize_t>(size);
    });
    close(fd);
    *filesPastEnd = std::move(walk.filesPastEnd);
    return walk.problem;
}

// Reads the image's tree into *image with Windows' choices; a libisofs
// status, and whether the image has Joliet names.
int Import(const std::string &path, IsoImage **image, bool *joliet)
{
    IsoDataSource *source = nullptr;
    int status = iso_data_source_new_from_file(path.c_str(), &source);
    if (status < 0)
        return status;
    IsoReadOpts *options = WindowsReadOptions();
    IsoReadImageFeatures *features = nullptr;
    status = iso_image_new("", image);
    if (status >= 0)
        status = options ? iso_image_import(*image, source, options, &features) : ISO_OUT_OF_MEM;
    if (options)
        iso_read_opts_free(options);
    iso_data_source_unref(source);
    if (status >= 0) {
        *joliet = iso_read_image_features_has_joliet(features) == 1;
        iso_read_image_features_destroy(features);
    }
    return status;
}

}  // namespace

std::unique_ptr<DiscImage> DiscImage::Open(const std::string &path, std::string *why)
{
    *why = FileProblem(path);
    if (!why->empty())
        return nullptr;
    std::unique_ptr<DiscImage> disc(new DiscImage);
    Handles &h = *disc->handles_;
    if (iso_init() < 0) {
        *why = "libisofs cannot be started";
        return nullptr;
    }
    h.started = true;
    *why = WalkTrees(path, &h.filesPastEnd);
    if (!why->empty())
        return nullptr;
    iso_set_msgs_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"),
                            const_cast<char *>("kestrin-disc"));
    // Joliet names come as UTF-16; UTF-8 is what the tools show.
    iso_set_local_charset(const_cast<char *>("UTF-8"), 0);
    const int status = Import(path, &h.image, &disc->joliet_);
    if (status < 0) {
        *why = "an ISO 9660 image that cannot be read (libisofs: " + DescribeIsoStatus(status) + ")";
        return nullptr;
    }
    h.nodes.push_back(nullptr);
    AddChildren(iso_image_get_root(h.image), 0, disc->tree_, h.nodes);
    return disc;
}

bool DiscImage::Read(size_t node, const std::function<bool(const char *, size_t)> &sink, std::string *why) const
{
    IsoNode *handle = node < handles_->nodes.size() ? handles_->nodes[node] : nullptr;
    if (handle && iso_node_get_type(handle) == LIBISO_BOOT) {
        // The boot catalog: libisofs keeps its bytes apart from file data.
        char *content = nullptr;
        off_t size = 0;
        IsoBoot *catalog;
        uint32_t block;
        if (iso_image_get_bootcat(handles_->image, &catalog, &block, &content, &size) < 0) {
            *why = "the boot catalog cannot be read";
            return false;
        }
        if (content)
            sink(content, static_cast<size_t>(size));
        std::free(content);
        return true;
    }
    if (!handle || iso_node_get_type(handle) != LIBISO_FILE) {
        *why = "not a file";
        return false;
    }
    uint32_t block = 0;
    if (iso_file_get_old_image_lba(reinterpret_cast<IsoFile *>(handle), &block, 0) == 1 &&
        handles_->filesPastEnd.count(block)) {
        *why = "its bytes lie past the end of the image";
        return false;
    }
    IsoStream *stream = iso_file_get_stream(reinterpret_cast<IsoFile *>(handle));
    int status = iso_stream_open(stream);
    if (status < 0) {
        *why = DescribeIsoStatus(status);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int n = iso_stream_read(stream, buffer.data(), buffer.size());
        if (n < 0) {
            *why = DescribeIsoStatus(n);
            iso_stream_close(stream);
            return false;
        }
        if (n == 0 || !sink(buffer.data(), static_cast<size_t>(n)))
            break;
    }
    iso_stream_close(stream);
    return true;
}

bool DiscImage::ReadWhole(size_t node, std::string *bytes, std::string *why) const
{
    bytes->clear();
    if (node < tree_.size())
        bytes->reserve(tree_[node].size);
    return Read(
        node,
        [bytes](const char *data, size_t size) {
            bytes->append(data, size);
            return true;
        },
        why);
}
