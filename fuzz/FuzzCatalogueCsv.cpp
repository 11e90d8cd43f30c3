// A catalogue file as any bytes: the reader reports problems or lists
// products, never crashes; what it lists, written out and read again, is
// the same catalogue, IDs and all.

#include "exchange/CatalogueCsv.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CatalogueCsv::Listing listing =
        CatalogueCsv::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!listing.problems.empty())
        return 0;
    const CatalogueContents contents =
        CatalogueCsv::Numbered(listing.products, std::nullopt).contents;
    const QByteArray written = CatalogueCsv::Write(contents);
    const CatalogueCsv::Listing again =
        CatalogueCsv::Read(std::string_view(written.constData(), std::size_t(written.size())));
    if (!again.problems.empty()
        || CatalogueCsv::Write(CatalogueCsv::Numbered(again.products, std::nullopt).contents)
               != written)
        __builtin_trap();
    return 0;
}
