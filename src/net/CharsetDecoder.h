#pragma once

#include <QByteArray>
#include <QString>

// The charset named by the "charset" parameter of a Content-Type header value,
// lower-cased and unquoted; empty when there is none.
QByteArray CharsetOf(QByteArrayView contentType);

// Turns a response body into text by its Content-Type: the named charset, with
// "gb2312" and "gbk" read as their superset GB18030; ISO-8859-1 when the header
// names no charset or one this system does not know. A byte sequence that is
// invalid in the charset becomes U+FFFD.
QString DecodeBody(const QByteArray& body, QByteArrayView contentType);
