/*
 * Checks DelimitedText's builders: Line quotes a cell only when it holds the separator in use, a
 * double quote, CR or LF, doubles any inner quote, and ends the line with CRLF; Csv joins comma
 * lines after the UTF-8 byte order mark.
 */
#include "search/DelimitedText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(DelimitedText, QuotesOnlyCellsThatNeedIt) {
    const struct {
        QString cell;
        QString comma;
        QString tab;
    } cases[] = {
        {u"6205-2RS"_s, u"6205-2RS"_s, u"6205-2RS"_s},
        {u"深沟球轴承"_s, u"深沟球轴承"_s, u"深沟球轴承"_s},
        {u""_s, u""_s, u""_s},
        {u"a,b"_s, u"\"a,b\""_s, u"a,b"_s},
        {u"a\tb"_s, u"a\tb"_s, u"\"a\tb\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s, u"\"two\nlines\""_s},
        {u"cr\rend"_s, u"\"cr\rend\""_s, u"\"cr\rend\""_s},
        {u" spaced "_s, u" spaced "_s, u" spaced "_s},
    };
    // Each cell is paired with "x" so the separator and the CRLF ending are checked too. A comma
    // forces quotes only in comma mode and a tab only in tab mode, while outer spaces and
    // non-ASCII text are left bare.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(DelimitedText::Line({c.cell, u"x"_s}, u','), c.comma + u",x\r\n"_s);
        EXPECT_EQ(DelimitedText::Line({c.cell, u"x"_s}, u'\t'), c.tab + u"\tx\r\n"_s);
    }
}

TEST(DelimitedText, CsvIsUtf8AfterAByteOrderMark) {
    const QByteArray csv = DelimitedText::Csv({{u"型号"_s, u"d"_s}, {u"6205,Z"_s, u"25"_s}});
    EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF"
                              "\xE5\x9E\x8B\xE5\x8F\xB7,d\r\n\"6205,Z\",25\r\n"));
    // An empty table still yields the three-byte mark, so the output is never empty.
    EXPECT_EQ(DelimitedText::Csv({}), QByteArray("\xEF\xBB\xBF"));
}

} // namespace
