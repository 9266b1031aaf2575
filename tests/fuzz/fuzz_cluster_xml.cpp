// Fuzz target: A collider set's "Cluster.xml".
#include <cstddef>
#include <cstdint>

#include "interface/ClusterFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteInput(data, size, "Cluster.xml");
    std::vector<ClusterSpec> clusters;
    // Takes the folder and the name apart, so the path WriteInput returns isn't used; both must
    // name the same file.
    ReadClusterFile(fuzz::Scratch(), "Cluster.xml", 640, 384, &clusters);
    return 0;
}
