#include "CharsetDecoder.h"

#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
           || c == ':';
}

struct IconvCloser {
    void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Iconv openToUtf16(const QByteArray& charset) {
    const char* utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    const iconv_t descriptor = iconv_open(utf16, charset.constData());
    return Iconv(descriptor == reinterpret_cast<iconv_t>(-1) ? nullptr : descriptor);
}

// `euroAt0x80`: the single byte 0x80 stands for U+20AC, as GBK has it and as
// web browsers read GB18030.
QString convert(iconv_t descriptor, const QByteArray& body, bool euroAt0x80) {
    QString out;
    // One UTF-16 unit per byte holds most texts; the buffer grows otherwise.
    out.resize(body.size() + 16);
    qsizetype written = 0; // in bytes
    char* input = const_cast<char*>(body.constData());
    std::size_t inputLeft = std::size_t(body.size());
    const auto outputAt = [&out](qsizetype offset) {
        return reinterpret_cast<char*>(out.data()) + offset;
    };
    const auto capacity = [&out] { return out.size() * qsizetype(sizeof(QChar)); };
    const auto grow = [&out] { out.resize(out.size() * 2 + 16); };

    while (inputLeft > 0) {
        char* output = outputAt(written);
        std::size_t outputLeft = std::size_t(capacity() - written);
        const std::size_t result = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
        const int error = errno;
        written = output - outputAt(0);
        if (result != std::size_t(-1))
            continue;
        if (error == E2BIG || capacity() - written < qsizetype(sizeof(char16_t))) {
            grow();
            continue;
        }
        const bool euro = euroAt0x80 && error == EILSEQ && *input == '\x80';
        const char16_t replacement = euro ? u'\u20AC' : u'\uFFFD';
        std::memcpy(outputAt(written), &replacement, sizeof replacement);
        written += sizeof replacement;
        if (error != EILSEQ) // EINVAL: a sequence cut off by the end of the body
            break;
        ++input;
        --inputLeft;
    }
    out.truncate(written / qsizetype(sizeof(QChar)));
    return out;
}

} // namespace

QByteArray CharsetOf(QByteArrayView contentType) {
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.first(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.sliced(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return {};
}

QString DecodeBody(const QByteArray& body, QByteArrayView contentType) {
    QByteArray charset = CharsetOf(contentType);
    // Only plain labels reach iconv: its names also take suffixes such as
    // "//IGNORE" that would change how it converts.
    const bool plainLabel = !charset.isEmpty() && charset.size() <= 40
                            && std::all_of(charset.begin(), charset.end(), isLabelCharacter);
    if (!plainLabel || charset == "iso-8859-1" || charset == "latin1")
        return QString::fromLatin1(body);
    if (charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(body);
    if (charset == "gb2312" || charset == "gbk")
        charset = "gb18030";
    const Iconv descriptor = openToUtf16(charset);
    if (!descriptor)
        return QString::fromLatin1(body);
    return convert(descriptor.get(), body, charset == "gb18030");
}
