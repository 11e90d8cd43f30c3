/*
 * Writes search results as grid stream bodies, caching each product's encoded cells so that a
 * repeated result only copies bytes. The constructor builds two fixed heads, one with the grade
 * column and one without, and each grade's tail. rendered fills a product's slot on first use, and
 * racing threads settle on one copy through compare-and-swap. Body sizes the output exactly in one
 * pass over the rows, then copies every byte into a buffer of that size in a second pass.
 */
#include "SearchResultWriter.h"

#include "protocol/GridStream.h"
#include "protocol/NumberRule.h"
#include "protocol/Service.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Each column's width, in the order of the protocol's columns.
const int ColumnWidths[Protocol::ResultColumnCount] = {40, 70, 110, 120, 110, 70,
                                                       70, 70, 90,  130, 70,  70};
// The columns of a product's cells, which every result has.
constexpr int ProductColumns = Protocol::Match;

// "column," for the columns of a product's cells, and the grade's.
const QByteArray ColumnPrefixes[] = {"0,", "1,", "2,", "3,", "4,",  "5,",
                                     "6,", "7,", "8,", "9,", "10,", "11,"};

// Counts the decimal digits of a non-negative row number: 9 gives 1, 10 gives 2, 123 gives 3, and
// 0 gives 1.
qsizetype decimalDigits(int value) {
    qsizetype digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

QByteArray encoded(const QString& text) {
    return GridStream::EncodedCellText(text).toUtf8();
}

} // namespace

SearchResultWriter::SearchResultWriter(const CatalogueIndex& index)
    : index_(index)
    , rendered_(std::size_t(index.productCount())) {
    for (const bool graded : {false, true}) {
        // The ungraded head covers the columns before Match, and the graded one covers all
        // ResultColumnCount columns.
        const int columns = graded ? Protocol::ResultColumnCount : ProductColumns;
        QByteArray& head = head_[graded];
        // First a width line per column, then each caption as a row 0 cell in the form
        // column,0,text.
        for (int column = 0; column < columns; ++column)
            head += "cw " + QByteArray::number(column) + ','
                    + QByteArray::number(ColumnWidths[column]) + "\r\n";
        for (int column = 0; column < columns; ++column)
            head += QByteArray::number(column) + ",0,"
                    + encoded(Protocol::ResultCaptions[column].toString()) + "\r\n";
    }
    for (int grade = 0; grade < Protocol::MatchGradeCount; ++grade)
        gradeTails_[grade] = ',' + encoded(Protocol::MatchGradeTexts[grade].toString()) + "\r\n";
}

SearchResultWriter::~SearchResultWriter() {
    for (const std::atomic<const Rendered*>& product : rendered_)
        delete product.load();
}

const SearchResultWriter::Rendered&
SearchResultWriter::rendered(CatalogueIndex::Position position) const {
    std::atomic<const Rendered*>& slot = rendered_[position];
    // Acquire pairs with the exchange below, so a reader that sees the pointer also sees the
    // finished cells.
    if (const Rendered* done = slot.load(std::memory_order_acquire))
        return *done;

    const ProductRecord record = index_.record(position);
    const Product& p = record.product;
    QString texts[Protocol::ResultColumnCount];
    texts[Protocol::ProductId] = QString::number(p.id);
    texts[Protocol::Designation] = p.designation;
    texts[Protocol::Brand] = record.brandName;
    texts[Protocol::Type] = record.typeName;
    texts[Protocol::Bore] = NumberRule::FormatGeneral(p.d, u".");
    texts[Protocol::OutsideDiameter] = NumberRule::FormatGeneral(p.D, u".");
    texts[Protocol::Width] = NumberRule::FormatGeneral(p.B, u".");
    texts[Protocol::OldDesignation] = p.oldDesignation;
    texts[Protocol::BrandDesignation] = p.brandDesignation;
    texts[Protocol::Mass] = NumberRule::FormatGeneral(p.mass, u".");
    auto made = std::make_unique<Rendered>();
    // The row number is written with the row.
    for (int column = Protocol::ProductId; column < ProductColumns; ++column) {
        // A cell without text has no line.
        const QByteArray text = encoded(texts[column]);
        // Empty cells are left out of the stored run and are not counted in count or fixedBytes.
        if (text.isEmpty())
            continue;
        const QByteArray tail = ',' + text + "\r\n";
        const auto size = quint32(tail.size());
        made->cells += char(column);
        // The length is stored in native byte order and read back with memcpy in Body, so no
        // alignment is needed.
        made->cells.append(reinterpret_cast<const char*>(&size), sizeof size);
        made->cells += tail;
        ++made->count;
        // Prefix plus tail only; Body adds the row number's digits once per cell through count.
        made->fixedBytes += ColumnPrefixes[column].size() + tail.size();
    }
    const Rendered* expected = nullptr;
    // If this thread wins, the slot takes ownership and the pointer is released; if another thread
    // won first, expected now holds its copy, and this one is freed when made goes out of scope.
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *expected;
}

QByteArray SearchResultWriter::Body(const CatalogueIndex::Found& found, int maxRows) const {
    const CatalogueIndex::Positions& rows = found.positions;
    const bool graded = found.graded;
    const QByteArray& head = head_[graded];
    const QByteArray& gradePrefix = ColumnPrefixes[Protocol::Match];
    // A maxRows of 0 or less means no cap.
    const bool cut = maxRows > 0 && int(rows.size()) > maxRows;
    const int shown = cut ? maxRows : int(rows.size());
    QByteArray note;
    if (cut)
        note = encoded(QStringLiteral("仅显示前 %1 条结果").arg(maxRows));
    else if (shown == 0)
        note = encoded(QStringLiteral("没有找到符合条件的轴承"));
    QByteArray sizeLine =
        QByteArray::number(graded ? Protocol::ResultColumnCount : ProductColumns) + ',';
    // At least one row below the header: a table of one row would lose its
    // header row in the client for good.
    sizeLine += QByteArray::number(1 + std::max(shown + (cut ? 1 : 0), 1)) + "\r\n";

    // The body's exact size first, then every byte written once.
    qsizetype total = sizeLine.size() + head.size();
    for (int i = 0; i < shown; ++i) {
        const qsizetype digits = decimalDigits(i + 1);
        const Rendered& product = rendered(rows[std::size_t(i)]);
        // A row's number line is 0,N,N then CR LF, which is 5 + 2 × digits bytes, so row 12 takes
        // 9; each stored cell adds its fixed bytes plus the digits once.
        total += 5 + 2 * digits + product.fixedBytes + product.count * digits;
        if (graded)
            total +=
                gradePrefix.size() + digits + gradeTails_[int(found.grades[std::size_t(i)])].size();
    }
    if (!note.isEmpty())
        total += 5 + decimalDigits(shown + 1) + note.size();

    QByteArray body(total, Qt::Uninitialized);
    char* out = body.data();
    const auto put = [&out](const char* bytes, qsizetype size) {
        std::memcpy(out, bytes, std::size_t(size));
        out += size;
    };
    put(sizeLine.constData(), sizeLine.size());
    put(head.constData(), head.size());
    for (int i = 0; i < shown; ++i) {
        char row[12];
        const qsizetype digits = std::to_chars(std::begin(row), std::end(row), i + 1).ptr - row;
        put("0,", 2);
        put(row, digits);
        put(",", 1);
        put(row, digits);
        put("\r\n", 2);
        // This second call for the same position returns the copy cached during the sizing pass.
        const QByteArray& cells = rendered(rows[std::size_t(i)]).cells;
        for (qsizetype at = 0; at < cells.size();) {
            // Each stored cell is its column byte, a four-byte length, then that many bytes; the
            // row digits go between the column prefix and the rest.
            const QByteArray& prefix = ColumnPrefixes[int(cells[at])];
            quint32 size = 0;
            std::memcpy(&size, cells.constData() + at + 1, sizeof size);
            const qsizetype tail = at + 1 + qsizetype(sizeof size);
            put(prefix.constData(), prefix.size());
            put(row, digits);
            put(cells.constData() + tail, qsizetype(size));
            at = tail + qsizetype(size);
        }
        if (graded) {
            const QByteArray& grade = gradeTails_[int(found.grades[std::size_t(i)])];
            put(gradePrefix.constData(), gradePrefix.size());
            put(row, digits);
            put(grade.constData(), grade.size());
        }
    }
    // A last row without a product ID, which Show details passes over.
    if (!note.isEmpty()) {
        const QByteArray line = QByteArray::number(Protocol::Designation) + ','
                                + QByteArray::number(shown + 1) + ',' + note + "\r\n";
        put(line.constData(), line.size());
    }
    // Checks that the sizing pass and the writing pass agree byte for byte.
    Q_ASSERT(out == body.constData() + body.size());
    return body;
}
