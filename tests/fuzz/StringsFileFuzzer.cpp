// Feeds arbitrary bytes to the ".strings" reader and the duration-format check.

#include <cstddef>
#include <cstdint>

#include "foundation/StringsFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const StringsEntry& entry : ReadStringsFile(data, size)) {
        if (entry.key.size() > kMaxStringsLineLength || entry.text.size() > kMaxStringsLineLength)
            __builtin_trap();
        IsThreeIntegerFormat(RemoveNumberedPlaceholders(entry.text));
    }
    return 0;
}
