/*
 * Builds the body of a list lookup: each input line is first checked by unsought, then matched in
 * the catalogue index, and its products become table rows. A line that is skipped, cut short or
 * has unlisted products gets a note row. Rows are gathered as a line number and cells, then
 * written under a caption row as a UTF-8 grid stream. A running count caps the products both per
 * line and for the whole answer.
 */
#include "ListAnswer.h"

#include "protocol/GridStream.h"
#include "protocol/GridTable.h"
#include "protocol/NumberRule.h"
#include "protocol/Service.h"

#include <algorithm>

namespace ListAnswer {

namespace {

using namespace Protocol;

// A measure, or nothing where the catalogue has none.
QString measure(double value) {
    // Zero or a negative value gives an empty cell, so a figure the catalogue lacks shows blank
    // rather than as 0.
    return value > 0 ? NumberRule::FormatGeneral(value, u".") : QString();
}

// Why a line is not looked up; empty when it is.
QString unsought(QStringView designation) {
    // Length is checked before content, so an overlong line reports only its length; a line with
    // too few letters or digits fails the second test.
    if (designation.size() > Lists::MaxDesignationLength)
        return QStringLiteral("型号过长（最多 %1 个字符）").arg(Lists::MaxDesignationLength);
    if (std::count_if(designation.begin(), designation.end(),
                      [](QChar c) { return c.isLetterOrNumber(); })
        < Lists::MinDesignationCharacters)
        return QStringLiteral("型号过短（至少 %1 个字母或数字）")
            .arg(Lists::MinDesignationCharacters);
    return {};
}

} // namespace

QByteArray Body(const CatalogueIndex& index, const QStringList& designations) {
    std::vector<std::pair<int, QStringList>> rows;
    // Adds a row that holds only the note cell; the other cells stay empty strings.
    const auto note = [&](int line, const QString& text) {
        QStringList cells(ListColumnCount);
        cells[ListNote] = text;
        rows.emplace_back(line, std::move(cells));
    };
    int listed = 0; // products in the answer
    for (qsizetype i = 0; i < designations.size(); ++i) {
        // Lines are numbered from 1 in the order given, and skipped lines keep their number.
        const int line = int(i) + 1;
        const QString& designation = designations[i];
        if (const QString why = unsought(designation); !why.isEmpty()) {
            note(line, why);
            continue;
        }
        // The smaller of the per-line cap and what the whole list still allows; once `listed`
        // reaches the list cap, every later line that passes unsought gets a note instead of a
        // lookup.
        const int room = std::min(Lists::MaxProductsPerLine, Lists::MaxProductsPerList - listed);
        if (room <= 0) {
            note(line, QStringLiteral("清单已列出 %1 个产品，本行未查；请分成几份查询")
                           .arg(Lists::MaxProductsPerList));
            continue;
        }
        // One more than room is asked for only to learn whether more exist: with room 5 and six
        // positions back, cut is true and five rows are listed.
        const CatalogueIndex::Found found = index.lineMatches(designation, room + 1);
        const bool cut = found.positions.size() > std::size_t(room);
        for (std::size_t p = 0; p < found.positions.size() && int(p) < room; ++p) {
            const ProductRecord record = index.record(found.positions[p]);
            const Product& product = record.product;
            QStringList cells(ListColumnCount);
            cells[ListMatch] = Lists::GradeWord(found.grades[p]).toString();
            cells[ListProductId] = QString::number(product.id);
            cells[ListDesignation] = product.designation;
            cells[ListBrandDesignation] = product.brandDesignation;
            cells[ListBrand] = record.brandName;
            cells[ListType] = record.typeName;
            cells[ListBore] = measure(product.d);
            cells[ListOutsideDiameter] = measure(product.D);
            cells[ListWidth] = measure(product.B);
            cells[ListDynamicLoad] = measure(product.dynamicLoad);
            cells[ListStaticLoad] = measure(product.staticLoad);
            cells[ListLimitingSpeed] =
                product.limitingSpeed > 0 ? QString::number(product.limitingSpeed) : QString();
            rows.emplace_back(line, std::move(cells));
            ++listed;
        }
        QStringList notes;
        if (!found.unlisted.isEmpty())
            notes << QStringLiteral("%1 未列出，请另询").arg(found.unlisted.join(u' '));
        if (cut)
            notes << QStringLiteral("仅列出前 %1 个产品；写出完整型号可缩小范围").arg(room);
        // The note row follows that line's product rows, with the unlisted note before the cut
        // note.
        if (!notes.isEmpty())
            note(line, notes.join(QStringLiteral("；")));
    }

    GridTable table;
    table.setColumnCount(ListColumnCount);
    // One extra row holds the captions at row 0, so data rows start at 1.
    table.setRowCount(int(rows.size()) + 1);
    for (int column = 0; column < ListColumnCount; ++column)
        table.setCell(column, 0, ListCaptions[column].toString());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto& [line, cells] = rows[row];
        table.setCell(ListLineNumber, int(row) + 1, QString::number(line));
        for (int column = ListMatch; column < ListColumnCount; ++column)
            table.setCell(column, int(row) + 1, cells[column]);
    }
    return GridStream::Write(table).toUtf8();
}

} // namespace ListAnswer
