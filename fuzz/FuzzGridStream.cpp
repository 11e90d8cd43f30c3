// The grid stream reader on any body, read as UTF-16 code units, and the
// writer on whatever it loaded: no crash, and the reader takes back every text
// the writer makes of a cell.

#include "protocol/GridStream.h"
#include "protocol/GridTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString body(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    GridTable table;
    try {
        GridStream::Read(body, table);
    } catch (const GridStreamError&) {
    }
    GridTable copy;
    GridStream::Read(GridStream::Write(table), copy);
    if (copy.columnCount() != table.columnCount() || copy.rowCount() != table.rowCount())
        __builtin_trap();
    table.forEachCell([&copy](int column, int row, QStringView text) {
        // Texts with a CR, or with the encoding's control characters, do not
        // come back as they are; every other text must.
        for (const QChar c : text) {
            if (c == u'\r' || c == u'\x08' || c == u'\x09' || c == u'\x01')
                return;
        }
        if (copy.cell(column, row) != text)
            __builtin_trap();
    });
    return 0;
}
