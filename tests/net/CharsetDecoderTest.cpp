/*
 * Checks charset detection and body decoding. CharsetOf pulls a lowercased, unquoted charset
 * parameter out of a Content-Type value. DecodeBody turns bytes into text by that charset: GB2312
 * and GBK are read as GB18030, and a missing or unknown charset maps each byte to the code point
 * of the same value. Invalid or cut-off sequences become U+FFFD.
 */
#include "net/CharsetDecoder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Spaces around "=" and quotes are allowed. A value with no media type before the parameter, or
// with an empty charset, yields an empty result.
TEST(CharsetOf, ReadsTheParameter) {
    const struct {
        QByteArray contentType;
        QByteArray charset;
    } cases[] = {
        {"text/html; charset=gb2312", "gb2312"},
        {"text/html;charset=GBK", "gbk"},
        {"text/html; Charset = \"UTF-8\" ", "utf-8"},
        {"text/plain; format=flowed; charset=iso-8859-1", "iso-8859-1"},
        {"text/html", ""},
        {"", ""},
        {"charset=utf-8", ""},
        {"text/html; charset=", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharsetOf(c.contentType), c.charset) << c.contentType.toStdString();
}

// The hex escapes are split across adjacent literals, as in "a\xff" "b", because C++ would
// otherwise read the following letter as part of the hex escape.
TEST(DecodeBody, DecodesByTheNamedCharset) {
    const struct {
        QByteArray contentType;
        QByteArray body;
        QString text;
    } cases[] = {
        {"text/html; charset=gb2312", "\xd6\xd0\xce\xc4", u"中文"_s},
        // "€" exists in GBK but not in GB2312; both read as GB18030, which as
        // in web browsers takes the single byte 0x80 for it.
        {"text/html; charset=gb2312", "\x80", u"€"_s},
        {"text/html; charset=GBK", "\xb0\xa1\x80", u"啊€"_s},
        {"text/html; charset=gb18030", "\x81\x30\x81\x30", u"\u0080"_s},
        {"text/plain; charset=utf-8", "\xe8\xbd\xb4", u"轴"_s},
        {"text/plain; charset=utf-8",
         "a\xff"
         "b",
         u"a\ufffdb"_s},
        {"text/plain; charset=big5", "\xa4\xa4", u"中"_s},
        {"text/plain; charset=windows-1252", "\x80", u"€"_s},
        {"text/plain; charset=iso-8859-1", "\x80\xe9", u"\u0080é"_s},
        {"text/plain; charset=utf-16le", QByteArray("\x74\x8f", 2), u"轴"_s},
        {"text/plain", "\xe8\xbd\xb4", u"\u00e8\u00bd\u00b4"_s},
        {"text/plain; charset=no-such-charset", "\xe9", u"é"_s},
        {"text/plain; charset=utf-8//IGNORE", "\xe9", u"é"_s},
        {"text/plain; charset=\"x y\"", "\xe9", u"é"_s},
        // A GB18030 sequence that is invalid or cut off by the end of the body.
        {"text/html; charset=gbk", "\xd6\xd0\xff\xd6", u"中\ufffd\ufffd"_s},
        {"text/html; charset=gbk", "", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBody(c.body, c.contentType), c.text)
            << c.contentType.toStdString() << " " << c.body.toHex().toStdString();
}

TEST(DecodeBody, LargeBodiesDecodeWhole) {
    // 300000 two-byte characters plus "end" must give exactly 300003 characters ending in "中end",
    // so the whole body was decoded and nothing was cut.
    const QByteArray body = QByteArray("\xd6\xd0").repeated(300000) + "end";
    const QString text = DecodeBody(body, "text/html; charset=gb2312");
    EXPECT_EQ(text.size(), 300003);
    EXPECT_TRUE(text.endsWith(u"中end"));
}

} // namespace
