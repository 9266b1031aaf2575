// Fuzz target: An interface file ("Main.xml" and the others).
#include <cstddef>
#include <cstdint>

#include "interface/InterfaceFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadInterfaceFile(fuzz::WriteInput(data, size, "Main.xml"));
    return 0;
}
