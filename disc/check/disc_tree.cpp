#include "disc_tree.h"

#include "iso_tree.h"
#include "udf_tree.h"
#include "udf_volume.h"

// Windows mounts a UDF volume it reads before the ISO 9660 one beside it;
// which it mounts is settled by the volume's descriptors, so a volume it
// mounts whose tree then fails to read is a broken image, not a reason to
// fall back.
DiscTree ReadDiscTree(uint64_t imageBytes, const ReadImageBytes &read)
{
    const UdfVolume udf = ReadUdfVolume(imageBytes, read);
    if (udf.recognised && udf.problem.empty())
        return ReadUdfTree(imageBytes, udf, read);
    if (!HasIsoVolume(read)) {
        DiscTree none;
        none.problem = udf.recognised ? "its UDF volume is one Windows does not read: " + udf.problem +
                                            "; and it has no ISO 9660 volume"
                                      : "not a UDF or ISO 9660 image (no UDF volume, and no primary volume "
                                        "descriptor at block 16)";
        return none;
    }
    DiscTree iso = ReadIsoTree(imageBytes, read);
    if (udf.recognised)
        iso.udfPassedOver = udf.problem;
    return iso;
}

std::string FolderProblem(const NameTree &tree, size_t node, const std::string &problem)
{
    return "folder " + (node ? "/" + tree.PathOf(node, '/') + "/" : "/") + " " + problem;
}

std::string DiscNamesText(const DiscTree &disc)
{
    switch (disc.names) {
    case DiscNames::Udf:
        return "UDF " + UdfRevisionText(disc.udfRevision) + " names";
    case DiscNames::Joliet:
        return "Joliet names";
    case DiscNames::Iso9660:
        break;
    }
    return "ISO 9660 names";
}
