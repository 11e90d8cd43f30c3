#include "RowOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

char16_t folded(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

// Where the run of digits starting at `from` ends.
qsizetype digitsEnd(QStringView text, qsizetype from) {
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

template <typename Less>
void stableSort(std::vector<int>& rows, Qt::SortOrder order, Less less) {
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
}

} // namespace

int RowOrder::NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype valueA = i;
            qsizetype valueB = j;
            while (valueA + 1 < a.size() && a[valueA] == u'0' && isDigit(a[valueA + 1]))
                ++valueA;
            while (valueB + 1 < b.size() && b[valueB] == u'0' && isDigit(b[valueB + 1]))
                ++valueB;
            const qsizetype endA = digitsEnd(a, valueA);
            const qsizetype endB = digitsEnd(b, valueB);
            // Without leading zeros, the longer run is the larger number.
            if (endA - valueA != endB - valueB)
                return endA - valueA < endB - valueB ? -1 : 1;
            for (qsizetype k = 0; k < endA - valueA; ++k) {
                if (a[valueA + k] != b[valueB + k])
                    return a[valueA + k] < b[valueB + k] ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        const char16_t ca = folded(a[i]);
        const char16_t cb = folded(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

std::vector<int> RowOrder::Sorted(const GridTable& table, int column, Qt::SortOrder order,
                                  int productColumn) {
    const int first = table.fixedRows();
    const auto count = std::size_t(std::max(table.rowCount() - first, 0));
    std::vector<QStringView> texts(count);
    std::vector<bool> isProduct(count, false);
    table.forEachCell([&](int cellColumn, int row, QStringView text) {
        if (row < first)
            return;
        if (cellColumn == column)
            texts[std::size_t(row - first)] = text;
        if (cellColumn == productColumn)
            isProduct[std::size_t(row - first)] = true;
    });

    std::vector<int> products;
    std::vector<int> notes;
    std::vector<double> numbers(count, -std::numeric_limits<double>::infinity());
    bool numeric = true;
    bool anyNumber = false;
    for (std::size_t index = 0; index < count; ++index) {
        (isProduct[index] ? products : notes).push_back(int(index));
        if (!numeric || !isProduct[index] || texts[index].isEmpty())
            continue;
        bool ok = false;
        const double value = texts[index].trimmed().toDouble(&ok);
        if (ok && std::isfinite(value)) {
            numbers[index] = value;
            anyNumber = true;
        } else {
            numeric = !std::any_of(texts[index].begin(), texts[index].end(), isDigit);
        }
    }

    if (numeric && anyNumber)
        stableSort(products, order, [&numbers](int a, int b) {
            return numbers[std::size_t(a)] < numbers[std::size_t(b)];
        });
    else
        stableSort(products, order, [&texts](int a, int b) {
            return NaturalCompare(texts[std::size_t(a)], texts[std::size_t(b)]) < 0;
        });

    std::vector<int> rows;
    rows.reserve(count);
    for (const int index : products)
        rows.push_back(first + index);
    for (const int index : notes)
        rows.push_back(first + index);
    return rows;
}
