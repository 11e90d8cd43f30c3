// The code-list text form: any text parses, and what is written parses again.

#include "app/CodeList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CodeList list;
    list.SetDelimitedText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < list.Count(); ++i) {
        list.Names(i);
        list.ValueFromIndex(i);
    }
    CodeList again;
    again.SetDelimitedText(list.DelimitedText());
    // Writing drops only empty lines (and never adds any).
    if (again.Count() > list.Count())
        __builtin_trap();
    return 0;
}
