#include "image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "volume_descriptor.h"

namespace {

// What the descriptor at block 16 tells before the tree is read: empty
// when the image looks whole, else why not.
std::string LookAtDescriptor(int fd, off_t fileSize, bool device)
{
    unsigned char block[kDescriptorSize];
    const ssize_t n = pread(fd, block, sizeof block, kDescriptorOffset);
    if (n < 0)
        return std::strerror(errno);
    uint64_t bytes = 0;
    // Without one, the image may still hold a UDF volume alone.
    if (n < static_cast<ssize_t>(sizeof block) || !ReadPrimaryDescriptor(block, &bytes))
        return "";
    // A device's size is not its file's: it is read as it is.
    if (!device && static_cast<uint64_t>(fileSize) < bytes)
        return "cut short: it holds " + std::to_string(fileSize) + " of the " + std::to_string(bytes) +
               " bytes its volume records";
    return "";
}

// Why the open file fd is no image to read; empty when it may be one, with
// its size in *bytes (unbounded for a device, whose size is not its file's).
std::string FileProblem(int fd, uint64_t *bytes)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
        return "not a file";
    *bytes = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : UINT64_MAX;
    return LookAtDescriptor(fd, info.st_size, S_ISBLK(info.st_mode));
}

}  // namespace

DiscImage::~DiscImage()
{
    if (fd_ >= 0)
        close(fd_);
}

std::unique_ptr<DiscImage> DiscImage::Open(const std::string &path, std::string *why)
{
    std::unique_ptr<DiscImage> disc(new DiscImage);
    disc->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (disc->fd_ < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    uint64_t bytes = 0;
    *why = FileProblem(disc->fd_, &bytes);
    if (!why->empty())
        return nullptr;
    const int fd = disc->fd_;
    disc->disc_ = ReadDiscTree(bytes, [fd](uint64_t offset, size_t size, std::string *out) {
        out->resize(size);
        return pread(fd, out->data(), size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    });
    *why = disc->disc_.problem;
    return why->empty() ? std::move(disc) : nullptr;
}

bool DiscImage::Read(size_t node, const std::function<bool(const char *, size_t)> &sink, std::string *why) const
{
    if (node == 0 || node >= tree().size() || tree()[node].folder) {
        *why = "not a file";
        return false;
    }
    if (tree()[node].pastEnd) {
        *why = "its bytes lie past the end of the image";
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (size_t e = disc_.extentStart[node]; e < disc_.extentStart[node + 1]; ++e) {
        const ImageExtent &extent = disc_.extents[e];
        for (uint64_t done = 0; done < extent.bytes;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), extent.bytes - done));
            ssize_t n = static_cast<ssize_t>(want);
            if (extent.offset == ImageExtent::kZeros)  // a piece never recorded
                std::fill_n(buffer.data(), want, '\0');
            else
                n = pread(fd_, buffer.data(), want, static_cast<off_t>(extent.offset + done));
            if (n <= 0) {
                *why = n < 0 ? std::strerror(errno) : "the image ends before its bytes do";
                return false;
            }
            if (!sink(buffer.data(), static_cast<size_t>(n)))
                return true;
            done += static_cast<uint64_t>(n);
        }
    }
    return true;
}

bool DiscImage::ReadWhole(size_t node, std::string *bytes, std::string *why) const
{
    bytes->clear();
    if (node < tree().size() && !tree()[node].pastEnd)
        bytes->reserve(tree()[node].size);
    return Read(
        node,
        [bytes](const char *data, size_t size) {
            bytes->append(data, size);
            return true;
        },
        why);
}
