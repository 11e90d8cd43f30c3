#include "RowOrder.h"

#include "protocol/AsciiFold.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Where the run of digits starting at `from` ends.
qsizetype digitsEnd(QStringView text, qsizetype from) {
    while (from < text.size() && isAsciiDigit(text[from]))
        ++from;
    return from;
}

// A finite number as QStringView::toDouble reads it, with plain decimals,
// nearly every text of a numeric column, read without its conversions.
std::optional<double> numberIn(QStringView text) {
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    constexpr qsizetype Plain = 32;
    char plain[Plain];
    bool isPlain = !text.isEmpty() && text.size() <= Plain && isAsciiDigit(text.front());
    for (qsizetype i = 0; isPlain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        isPlain = isAsciiDigit(text[i]) || c == u'.';
        plain[i] = char(c);
    }
    double value = 0;
    if (isPlain) {
        const auto [end, error] = std::from_chars(plain, plain + text.size(), value);
        if (error == std::errc() && end == plain + text.size())
            return value;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A cell text as a key of the distinct texts: cells are short, and a plain
// multiplicative hash over their code units is several times cheaper than the
// general one.
struct CellText {
    std::u16string_view text;

    QStringView view() const { return QStringView(text.data(), qsizetype(text.size())); }

    friend bool operator==(CellText a, CellText b) { return a.text == b.text; }
    friend std::size_t qHash(CellText key, std::size_t seed) {
        std::uint64_t hash = seed ^ key.text.size();
        for (const char16_t c : key.text)
            hash = (hash ^ c) * 0x100000001b3ull;
        return std::size_t(hash ^ (hash >> 32));
    }
};

// The texts' natural order as the plain order of keys in code units, so that
// the work of reading a text is done once per sort, not per comparison. A run
// of digits becomes a mark that sorts among other characters where a digit
// does, the run's length without leading zeros in two code units, and those
// digits; any other character is folded. Keys compare as NaturalCompare does
// up to its last tie-break, a comparison of the texts themselves.
class NaturalKeys {
public:
    explicit NaturalKeys(const std::vector<CellText>& texts) {
        spans_.reserve(texts.size());
        for (const CellText text : texts) {
            const std::size_t start = keys_.size();
            append(text.view());
            spans_.emplace_back(start, keys_.size() - start);
        }
    }

    std::u16string_view of(int index) const {
        const auto [start, length] = spans_[std::size_t(index)];
        return std::u16string_view(keys_).substr(start, length);
    }

private:
    static constexpr char16_t DigitsMark = u'0';

    void append(QStringView text) {
        for (qsizetype i = 0; i < text.size();) {
            if (!isAsciiDigit(text[i])) {
                keys_.push_back(FoldedAscii(text[i++].unicode()));
                continue;
            }
            const qsizetype end = digitsEnd(text, i);
            while (i + 1 < end && text[i] == u'0')
                ++i;
            const auto length = std::uint32_t(end - i);
            keys_.push_back(DigitsMark);
            keys_.push_back(char16_t(length >> 16));
            keys_.push_back(char16_t(length & 0xffffu));
            for (; i < end; ++i)
                keys_.push_back(text[i].unicode());
        }
    }

    std::u16string keys_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

// The values of some rows, each distinct value once, and which of them
// each row holds. A result repeats its values (one designation under many
// brands, a few dozen bores), so a sort reads and compares each value once.
template <typename Value>
struct DistinctValues {
    std::vector<Value> values;
    std::vector<int> ofRow;

    DistinctValues(const std::vector<int>& rows, const std::vector<Value>& valueOfRow) {
        QHash<Value, int> index;
        index.reserve(qsizetype(rows.size()));
        ofRow.reserve(rows.size());
        for (const int row : rows) {
            const Value& value = valueOfRow[std::size_t(row)];
            auto at = index.constFind(value);
            if (at == index.cend()) {
                at = index.insert(value, int(values.size()));
                values.push_back(value);
            }
            ofRow.push_back(*at);
        }
    }

    // Sorts `rows` by their values, given the distinct values in ascending
    // order, in one counting pass; rows of one value keep their order.
    void sortRows(std::vector<int>& rows, std::vector<int> ascending, Qt::SortOrder order) const {
        if (order == Qt::DescendingOrder)
            std::reverse(ascending.begin(), ascending.end());
        std::vector<int> place(values.size());
        for (std::size_t at = 0; at < ascending.size(); ++at)
            place[std::size_t(ascending[at])] = int(at);
        std::vector<std::size_t> next(values.size() + 1, 0);
        for (const int value : ofRow)
            ++next[std::size_t(place[std::size_t(value)]) + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        std::vector<int> sorted(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            sorted[next[std::size_t(place[std::size_t(ofRow[i])])]++] = rows[i];
        rows = std::move(sorted);
    }

    template <typename Less>
    std::vector<int> ascending(Less less) const {
        std::vector<int> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), less);
        return order;
    }
};

void sortNaturally(std::vector<int>& rows, const std::vector<QStringView>& texts,
                   Qt::SortOrder order) {
    std::vector<CellText> cells(texts.size());
    std::transform(texts.begin(), texts.end(), cells.begin(), [](QStringView text) {
        return CellText{std::u16string_view(text.utf16(), std::size_t(text.size()))};
    });
    const DistinctValues<CellText> distinct(rows, cells);
    const NaturalKeys keys(distinct.values);
    distinct.sortRows(rows, distinct.ascending([&keys, &texts = distinct.values](int a, int b) {
        const int byKey = keys.of(a).compare(keys.of(b));
        return byKey != 0 ? byKey < 0
                          : texts[std::size_t(a)].view().compare(texts[std::size_t(b)].view()) < 0;
    }),
                      order);
}

void sortByValue(std::vector<int>& rows, const std::vector<double>& numbers, Qt::SortOrder order) {
    const DistinctValues<double> distinct(rows, numbers);
    distinct.sortRows(rows, distinct.ascending([&values = distinct.values](int a, int b) {
        return values[std::size_t(a)] < values[std::size_t(b)];
    }),
                      order);
}

} // namespace

int RowOrder::NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            qsizetype valueA = i;
            qsizetype valueB = j;
            while (valueA + 1 < a.size() && a[valueA] == u'0' && isAsciiDigit(a[valueA + 1]))
                ++valueA;
            while (valueB + 1 < b.size() && b[valueB] == u'0' && isAsciiDigit(b[valueB + 1]))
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
        const char16_t ca = FoldedAscii(a[i].unicode());
        const char16_t cb = FoldedAscii(b[j].unicode());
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
    table.forEachCellIn(
        [column, productColumn](int cellColumn) {
            return cellColumn == column || cellColumn == productColumn;
        },
        [&](int cellColumn, int row, QStringView text) {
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
        if (const std::optional<double> value = numberIn(texts[index]); value) {
            numbers[index] = *value;
            anyNumber = true;
        } else {
            numeric = !std::any_of(texts[index].begin(), texts[index].end(), isAsciiDigit);
        }
    }

    if (numeric && anyNumber)
        sortByValue(products, numbers, order);
    else
        sortNaturally(products, texts, order);

    std::vector<int> rows;
    rows.reserve(count);
    for (const int index : products)
        rows.push_back(first + index);
    for (const int index : notes)
        rows.push_back(first + index);
    return rows;
}
