#pragma once

#include <QByteArray>

#include <charconv>

// Appends `value` as the shortest text that reads back as the same number,
// with a point and no grouping whatever the locale.
template <typename Number>
void AppendNumber(QByteArray& out, Number value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}
