/*
 * Tests GridStream::Read and GridStream::Write against a GridTable. Read takes a body of
 * CRLF-separated lines: a "columns,rows" size line, then any mix of "column,row,text" cell lines
 * and "cw column,width" width lines. It throws GridStreamError when a number does not parse, and
 * whatever it applied before that stays in the table. Write makes such a body from a table. A
 * table of bodies pins down the parser line by line, single tests cover widths, clearing, the
 * per-cell callback and writing, and two seeded random runs check round trips and mangled input.
 */
#include "protocol/GridStream.h"

#include "protocol/GridTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// The table as rows of cells joined by '|'.
QStringList rowsOf(const GridTable& table) {
    // Each string is one row with its cells in column order, so an empty cell leaves nothing
    // between its bars: a 3-column row with only the middle cell set reads "|a|".
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.cell(column, row).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// One body with the state expected after reading it: counts, fixed counts, cells as rowsOf gives
// them, and the GridStreamError message, if any.
struct ReadCase {
    const char* name;
    QString body;
    int columns;
    int rows;
    int fixedColumns;
    int fixedRows;
    QStringList cells;
    QString error = {}; // empty when the body reads without error
};

// Lets gtest print the case name rather than the struct's bytes when a case fails.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class GridStreamRead : public testing::TestWithParam<ReadCase> {};

TEST_P(GridStreamRead, FillsTheTable) {
    const ReadCase& c = GetParam();
    // A fresh table has 2 columns, 2 rows, one fixed column and one fixed row, which is what the
    // cases that change nothing expect.
    GridTable table;
    QString error;
    // The error is caught rather than expected so the table checks below still run and show what a
    // failing body leaves behind, such as cells from lines before the bad one.
    try {
        GridStream::Read(c.body, table);
    } catch (const GridStreamError& e) {
        error = e.message();
    }
    // For failing bodies the counts show how far reading got: "5,3,2" sets 5 columns before
    // failing on "3,2", a bad or too large column count keeps both counts, and a cw line for a
    // column outside the table throws "Grid index out of range" instead of being skipped as a cell
    // line would be.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(table.columnCount(), c.columns);
    EXPECT_EQ(table.rowCount(), c.rows);
    EXPECT_EQ(table.fixedColumns(), c.fixedColumns);
    EXPECT_EQ(table.fixedRows(), c.fixedRows);
    // A cell text with a backspace in it reads as encoded: backspace becomes LF, code 1 becomes
    // NUL, and a tab followed by a backspace ends the text, so "word\t\bsecond" keeps only "word".
    EXPECT_EQ(rowsOf(table), c.cells);
}

// A header row and one data row for a 3 by 2 table, every line ended by CRLF.
const QString SevenLines =
    u"3,2\r\n0,0,No.\r\n1,0,ID\r\n2,0,Model\r\n0,1,1\r\n1,1,1234\r\n2,1,6205\r\n"_s;

// Only CRLF ends a line; a lone CR also ends one but swallows the next code unit, and a lone LF
// stays inside the line. A blank line, or a cell line lacking a second comma or a number before
// either comma, silently stops reading, while an empty size line keeps the counts. Zero or
// negative counts become one each with no fixed parts, and one row drops the fixed row. Cell lines
// out of range are ignored, later lines overwrite earlier ones, and numbers accept signs and
// leading zeros but not spaces.
INSTANTIATE_TEST_SUITE_P(
    Bodies, GridStreamRead,
    testing::Values(
        ReadCase{"SevenLines", SevenLines, 3, 2, 1, 1, {u"No.|ID|Model"_s, u"1|1234|6205"_s}},
        ReadCase{"NoFinalLineEnd",
                 SevenLines.chopped(2),
                 3,
                 2,
                 1,
                 1,
                 {u"No.|ID|Model"_s, u"1|1234|6205"_s}},
        ReadCase{"LfOnlyIsOneMalformedLine",
                 QString(SevenLines).remove(u'\r'),
                 3,
                 2,
                 1,
                 1,
                 {u"||"_s, u"||"_s},
                 u"'2\n0,0,No.\n1,0,ID\n2,0,Model\n0,1,1\n1,1,1234\n2,1,6205\n' is not a valid "
                 "integer value"_s},
        ReadCase{
            "CodeUnitAfterCrIsSkipped", u"3,2\r\n1,1,a\r2,1,b"_s, 3, 2, 1, 1, {u"||"_s, u"|a|"_s}},
        ReadCase{"TrailingCommaGivesEmptyText",
                 u"3,6\r\n2,5,x\r\n2,5,\r\n"_s,
                 3,
                 6,
                 1,
                 1,
                 {u"||"_s, u"||"_s, u"||"_s, u"||"_s, u"||"_s, u"||"_s}},
        ReadCase{"NoSecondCommaEndsTheTable",
                 u"3,2\r\n1,1,a\r\n2,1\r\n0,1,z\r\n"_s,
                 3,
                 2,
                 1,
                 1,
                 {u"||"_s, u"|a|"_s}},
        ReadCase{"NothingBeforeCommaEndsTheTable",
                 u"3,2\r\n,1,x\r\n0,1,z\r\n"_s,
                 3,
                 2,
                 1,
                 1,
                 {u"||"_s, u"||"_s}},
        ReadCase{"NothingBeforeSecondCommaEndsTheTable",
                 u"3,2\r\n1,,x\r\n0,1,z\r\n"_s,
                 3,
                 2,
                 1,
                 1,
                 {u"||"_s, u"||"_s}},
        ReadCase{"BlankLineEndsTheTable",
                 u"2,2\r\n0,0,a\r\n\r\n1,1,b\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"a|"_s, u"|"_s}},
        ReadCase{"CommasInText", u"2,2\r\n1,1,a,b\r\n"_s, 2, 2, 1, 1, {u"|"_s, u"|a,b"_s}},
        ReadCase{
            "TabWithoutBackspaceStays", u"2,2\r\n1,1,a\tb\r\n"_s, 2, 2, 1, 1, {u"|"_s, u"|a\tb"_s}},
        ReadCase{"EncodedTextKeepsItsFirstLine",
                 u"2,2\r\n1,1,word\t\bsecond\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|word"_s}},
        ReadCase{"EncodedLfAndNulDecode",
                 QStringView(u"2,2\r\n1,1,a\bb\x01"
                             u"c\r\n")
                     .toString(),
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, QStringView(u"|a\nb\0c", 6).toString()}},
        ReadCase{"LaterLineWinsInAnyOrder",
                 u"2,3\r\n1,2,x\r\n0,0,h\r\n1,2,y\r\n0,1,r\r\n"_s,
                 2,
                 3,
                 1,
                 1,
                 {u"h|"_s, u"r|"_s, u"|y"_s}},
        ReadCase{"NumbersWithSignsAndLeadingZeros",
                 u"3,3\r\n+1,01,a\r\n0000000002,+1,b\r\n1,000000002,c\r\n"_s,
                 3,
                 3,
                 1,
                 1,
                 {u"||"_s, u"|a|b"_s, u"|c|"_s}},
        ReadCase{"LaterLineWinsOverAnEncodedOneAndBack",
                 u"2,3\r\n1,1,a\b\r\n1,1,plain\r\n1,2,plain\r\n1,2,x\by\r\n"_s,
                 2,
                 3,
                 1,
                 1,
                 {u"|"_s, u"|plain"_s, u"|x\ny"_s}},
        ReadCase{"CellsOutsideAreDropped",
                 u"2,2\r\n2,0,x\r\n0,2,x\r\n-1,0,x\r\n0,-1,x\r\n1,1,in\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|in"_s}},
        ReadCase{"OneRowRemovesTheFixedRow", u"3,1\r\n0,0,a\r\n"_s, 3, 1, 1, 0, {u"a||"_s}},
        ReadCase{
            "ZeroCountsBecomeOneWithoutFixedParts", u"0,0\r\n0,0,a\r\n"_s, 1, 1, 0, 0, {u"a"_s}},
        ReadCase{"NegativeCounts", u"-5,-3\r\n"_s, 1, 1, 0, 0, {QString()}},
        ReadCase{"EmptyBodyChangesNothing", QString(), 2, 2, 1, 1, {u"|"_s, u"|"_s}},
        ReadCase{"EmptySizeLineKeepsTheCounts", u"\r\n1,1,x\r\n"_s, 2, 2, 1, 1, {u"|"_s, u"|x"_s}},
        ReadCase{"ColumnWidthLinesAnywhere",
                 u"2,2\r\ncw 1,80\r\n0,0,a\r\ncw 0,5\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"a|"_s, u"|"_s}},
        ReadCase{"SizeLineWithoutComma",
                 u"35\r\n0,0,a\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"'' is not a valid integer value"_s},
        ReadCase{"SizeLineWithTwoCommas",
                 u"5,3,2\r\n"_s,
                 5,
                 2,
                 1,
                 1,
                 {u"||||"_s, u"||||"_s},
                 u"'3,2' is not a valid integer value"_s},
        ReadCase{"SizeOverflowsAnInt",
                 u"99999999999,2\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"'99999999999' is not a valid integer value"_s},
        ReadCase{"SpaceIsNoDigit",
                 u"2, 2\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"' 2' is not a valid integer value"_s},
        ReadCase{"CellColumnNotANumber",
                 u"2,2\r\n0,0,kept\r\nx,1,t\r\n1,1,lost\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"kept|"_s, u"|"_s},
                 u"'x' is not a valid integer value"_s},
        ReadCase{"CellRowNotANumber",
                 u"2,2\r\n0,0,kept\r\n1,1x,t\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"kept|"_s, u"|"_s},
                 u"'1x' is not a valid integer value"_s},
        ReadCase{"WidthLineWithoutComma",
                 u"2,2\r\n0,0,kept\r\ncw 1\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"kept|"_s, u"|"_s},
                 u"'' is not a valid integer value"_s},
        ReadCase{"WidthNotANumber",
                 u"2,2\r\ncw 1,wide\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"'wide' is not a valid integer value"_s},
        ReadCase{"WidthColumnBeyondTheCount",
                 u"2,2\r\n0,0,kept\r\ncw 2,10\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"kept|"_s, u"|"_s},
                 u"Grid index out of range"_s},
        ReadCase{"WidthColumnNegative",
                 u"2,2\r\ncw -1,10\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"Grid index out of range"_s},
        ReadCase{"TooManyColumns",
                 u"20000,2\r\n"_s,
                 2,
                 2,
                 1,
                 1,
                 {u"|"_s, u"|"_s},
                 u"结果表格的列数 20000 超出上限 16384，无法载入"_s}),
    [](const auto& p) { return std::string(p.param.name); });

// Width lines touch only the column they name; column 1, named by none, keeps
// GridTable::DesignColumnWidth.
TEST(GridStream, ColumnWidthLinesSetWidths) {
    GridTable table;
    GridStream::Read(u"3,2\r\ncw 0,40\r\ncw 2,90\r\n"_s, table);
    EXPECT_EQ(table.columnWidth(0), 40);
    EXPECT_EQ(table.columnWidth(1), GridTable::DesignColumnWidth);
    EXPECT_EQ(table.columnWidth(2), 90);
}

// A one-row body drops the fixed row; neither clear nor a later two-row body brings it back, while
// the fixed column stays.
TEST(GridStream, RemovedFixedRowStaysRemovedOnLaterLoads) {
    GridTable table;
    GridStream::Read(u"3,1\r\n0,0,a\r\n"_s, table);
    table.clear();
    GridStream::Read(SevenLines, table);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.fixedRows(), 0);
    EXPECT_EQ(table.fixedColumns(), 1);
    EXPECT_EQ(rowsOf(table), (QStringList{u"No.|ID|Model"_s, u"1|1234|6205"_s}));
}

// clear empties every cell but keeps 3 by 2, and the empty body then changes nothing, so each row
// is only bars.
TEST(GridStream, ClearEmptiesCellsAndKeepsCounts) {
    GridTable table;
    GridStream::Read(SevenLines, table);
    table.clear();
    GridStream::Read(QString(), table);
    EXPECT_EQ(rowsOf(table), (QStringList{u"||"_s, u"||"_s}));
}

TEST(GridStream, TellsOfEachCellWithTextAsItIsRead) {
    // Outside cells and empty texts are not told of; an encoded text is told
    // as decoded, a replaced cell as often as a line sets it.
    GridTable table;
    // Cell 5,1 lies beyond 3 columns and the first 1,1 line has empty text, so neither is told.
    // The order follows the body, not the positions: 2,1 is told before 1,1 because its line comes
    // first.
    QStringList told;
    GridStream::Read(u"3,2\r\n0,0,h\r\n5,1,outside\r\n1,1,\r\n2,1,a\bb\r\n1,1,x\r\n1,1,y\r\n"_s,
                     table, [&told](int column, int row, QStringView text) {
                         told << u"%1,%2,%3"_s.arg(column).arg(row).arg(text);
                     });
    EXPECT_EQ(told, (QStringList{u"0,0,h"_s, u"2,1,a\nb"_s, u"1,1,x"_s, u"1,1,y"_s}));
    EXPECT_EQ(rowsOf(table), (QStringList{u"h||"_s, u"|y|a\nb"_s}));
}

TEST(GridStream, CellsOutliveTheBodyTheyWereReadFrom) {
    GridTable table;
    {
        // The body is overwritten once read; cell 2,1 still showing "6205" proves the table holds
        // its own copy of the text.
        QString body = SevenLines;
        GridStream::Read(body, table);
        body.fill(u'#');
    }
    EXPECT_EQ(table.cell(2, 1), u"6205");
    // Reading a second body over uncleared cells keeps the first body's texts.
    GridStream::Read(u"3,2\r\n0,1,9\r\n"_s, table);
    EXPECT_EQ(rowsOf(table), (QStringList{u"No.|ID|Model"_s, u"9|1234|6205"_s}));
}

TEST(GridStream, LongOffendingTextIsShortenedInTheMessage) {
    GridTable table;
    try {
        // The row number is 100000 nines, so reading fails on it and the message has to quote that
        // text.
        GridStream::Read(u"1,"_s + QString(100000, u'9'), table);
        FAIL() << "no error";
    } catch (const GridStreamError& e) {
        // Staying under 300 code units shows the text was cut and ended with "..." rather than
        // quoted whole; e.what() is printed if the suffix check fails.
        EXPECT_LT(e.message().size(), 300);
        EXPECT_TRUE(e.message().endsWith(u"...' is not a valid integer value")) << e.what();
    }
}

// Write puts the size line, then one cw line per column in order, with 63 for columns given no
// width, then cell lines by row and column whatever order setCell ran in. Empty cells get no line,
// a lone LF is written as is, and CRLF and NUL become tab-backspace and code 1.
TEST(GridStream, WritesTheWritersSide) {
    GridTable table;
    table.setColumnCount(3);
    table.setRowCount(2);
    table.setColumnWidth(1, 80);
    table.setCell(0, 0, u"No.");
    table.setCell(2, 1, QStringView(u"a\r\nb\0c", 6));
    table.setCell(1, 1, u"x\ny");
    table.setCell(1, 0, u"");
    EXPECT_EQ(GridStream::Write(table),
              QStringView(u"3,2\r\ncw 0,63\r\ncw 1,80\r\ncw 2,63\r\n0,0,No.\r\n1,1,x\ny\r\n"
                          u"2,1,a\t\bb\x01"
                          u"c\r\n")
                  .toString());
}

// Any text a cell shows comes back from the body the writer makes of it.
TEST(GridStream, WriterAndReaderRoundTrip) {
    // The pieces mix separators, quotes, line breaks, wide characters and texts shaped like cw
    // markers and negative numbers, so cell texts often resemble format syntax.
    const QStringList pieces = {u"a"_s,    u"Z9"_s, u","_s,     u"\""_s, u" "_s,
                                u"\r\n"_s, u"\n"_s, u"轴承"_s,  u"="_s,  QString(QChar(0)),
                                u"cw"_s,   u"-1"_s, u"\u3000"_s};
    // A fixed seed builds the same 200 tables on every run, so a failing round can be replayed by
    // its number.
    std::mt19937 random(20261212);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 200; ++round) {
        GridTable original;
        // 1 to 6 columns and 1 to 8 rows, widths 0 to 499, and texts of 0 to 5 pieces.
        original.setColumnCount(1 + pick(6));
        original.setRowCount(1 + pick(8));
        for (int column = 0; column < original.columnCount(); ++column)
            original.setColumnWidth(column, pick(500));
        for (int row = 0; row < original.rowCount(); ++row) {
            for (int column = 0; column < original.columnCount(); ++column) {
                QString text;
                for (int n = pick(6); n > 0; --n)
                    text += pieces[pick(int(pieces.size()))];
                original.setCell(column, row, text);
            }
        }

        GridTable copy;
        // A fresh table is read into, so nothing left from an earlier round can hide a line the
        // writer dropped.
        GridStream::Read(GridStream::Write(original), copy);
        ASSERT_EQ(copy.columnCount(), original.columnCount());
        ASSERT_EQ(copy.rowCount(), original.rowCount());
        for (int column = 0; column < original.columnCount(); ++column)
            EXPECT_EQ(copy.columnWidth(column), original.columnWidth(column));
        for (int row = 0; row < original.rowCount(); ++row) {
            for (int column = 0; column < original.columnCount(); ++column) {
                const QStringView text = original.cell(column, row);
                // The reader keeps an encoded text only up to its first CR, so the expected text
                // is cut there: "a\r\nb" comes back as "a".
                const qsizetype lineEnd = text.indexOf(u'\r');
                const QString shown = text.first(lineEnd < 0 ? text.size() : lineEnd).toString();
                ASSERT_EQ(copy.cell(column, row).toString(), shown)
                    << "round " << round << " cell " << column << "," << row;
            }
        }
    }
}

} // namespace

namespace {

// Bodies cut, spliced and sprinkled with the format's own characters either
// load or fail with a GridStreamError, and what loads stays inside the table.
TEST(GridStream, MangledBodiesLoadOrFailCleanly) {
    // The alphabet holds digits, signs, commas, the cw marker, line breaks and encoding
    // characters, so edits tend to land on parser edge cases.
    const QString alphabet = QStringView(u"0123456789,-+cw \r\n\t\b\x01\0x轴").toString();
    std::mt19937 random(7);
    const auto pick = [&random](qsizetype n) { return qsizetype(random() % quint64(n)); };
    for (int round = 0; round < 5000; ++round) {
        QString body = SevenLines;
        // 1 to 8 edits per round, each inserting one character, removing 1 to 4 code units, or
        // splicing in a copy of the body's tail at a random place.
        for (int edits = 1 + int(pick(8)); edits > 0; --edits) {
            const qsizetype at = pick(body.size() + 1);
            switch (pick(3)) {
            case 0:
                body.insert(at, alphabet[pick(alphabet.size())]);
                break;
            case 1:
                body.remove(at, 1 + pick(4));
                break;
            default:
                body.insert(at, body.sliced(pick(body.size())));
            }
        }
        GridTable table;
        // Only GridStreamError is expected; any other exception ends the test as a failure.
        try {
            GridStream::Read(body, table);
        } catch (const GridStreamError&) {
        }
        // Whatever the body, both counts end at one or more and every stored cell lies inside
        // them.
        ASSERT_GE(table.columnCount(), 1);
        ASSERT_GE(table.rowCount(), 1);
        table.forEachCell([&](int column, int row, QStringView) {
            ASSERT_LT(column, table.columnCount());
            ASSERT_LT(row, table.rowCount());
        });
    }
}

} // namespace
