#include "XlsxWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>
#include <xlsxwriter.h>

namespace Spreadsheet {

namespace {

// A decimal number as people write one: no exponent, no spaces, no hex.
std::optional<double> decimalNumber(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

} // namespace

QByteArray XlsxBytes(const SheetTable& table) {
    // libxlsxwriter writes to a named file.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no folder for a temporary file");
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("table.xlsx")));
    lxw_workbook_options options{};
    const QByteArray temporary = QFile::encodeName(folder.path());
    options.tmpdir = const_cast<char*>(temporary.constData());
    lxw_workbook* const workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        throw std::runtime_error("cannot make the workbook");
    const QByteArray name = table.name.toUtf8();
    lxw_worksheet* const sheet = workbook_add_worksheet(workbook, name.constData());
    lxw_format* const bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const auto text = [&](lxw_row_t row, lxw_col_t column, const QString& cell,
                          lxw_format* format) {
        const QByteArray utf8 = cell.toUtf8();
        return worksheet_write_string(sheet, row, column, utf8.constData(), format);
    };
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (qsizetype line = 0; line < table.titleLines.size() && !error; ++line)
        error = text(lxw_row_t(line), 0, table.titleLines[line], bold);
    // The header after the title and a blank row.
    const auto headerRow = lxw_row_t(table.titleLines.isEmpty() ? 0 : table.titleLines.size() + 1);
    for (qsizetype column = 0; column < table.header.size() && !error; ++column)
        error = text(headerRow, lxw_col_t(column), table.header[column], bold);
    for (qsizetype row = 0; row < table.rows.size() && !error; ++row) {
        const QStringList& cells = table.rows[row];
        for (qsizetype column = 0; column < cells.size() && !error; ++column) {
            if (cells[column].isEmpty())
                continue;
            const bool numeric = std::size_t(column) < table.numericColumns.size()
                                 && table.numericColumns[std::size_t(column)];
            const std::optional<double> number =
                numeric ? decimalNumber(cells[column]) : std::nullopt;
            const auto at = lxw_row_t(headerRow + 1 + lxw_row_t(row));
            error = number ? worksheet_write_number(sheet, at, lxw_col_t(column), *number, nullptr)
                           : text(at, lxw_col_t(column), cells[column], nullptr);
        }
    }
    if (sheet && !table.header.isEmpty())
        worksheet_freeze_panes(sheet, headerRow + 1, 0);
    const lxw_error closed = workbook_close(workbook);
    check(error);
    check(closed);
    QFile written(folder.filePath(QStringLiteral("table.xlsx")));
    if (!written.open(QIODevice::ReadOnly))
        throw std::runtime_error(written.errorString().toStdString());
    return written.readAll();
}

} // namespace Spreadsheet
