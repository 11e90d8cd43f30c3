#include "protocol/NumberRule.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr double MaxMagnitude = 1.7E308;
// A digit string whose magnitude lies past these powers of ten is out of the
// double range either way; handled before conversion so that no exponent
// arithmetic can overflow.
constexpr std::int64_t OverflowDecade = 310;
constexpr std::int64_t UnderflowDecade = -330;
constexpr std::int64_t ExponentCap = 1'000'000'000;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<double> NumberRule::Parse(QStringView text, QStringView decimalSeparator) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipSpaces = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    const auto readDigits = [&](std::string& digits) {
        while (i < n && isDigit(text[i]))
            digits += char(text[i++].unicode());
    };

    skipSpaces();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::string digits;
    readDigits(digits);
    bool sawSeparator = false;
    std::int64_t fractionDigits = 0;
    if (!decimalSeparator.isEmpty() && text.sliced(i).startsWith(decimalSeparator)) {
        sawSeparator = true;
        i += decimalSeparator.size();
        const std::size_t before = digits.size();
        readDigits(digits);
        fractionDigits = std::int64_t(digits.size() - before);
    }
    if (digits.empty() && !sawSeparator)
        return std::nullopt;

    std::int64_t exponent = 0;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        for (; i < n && isDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), ExponentCap);
        if (negativeExponent)
            exponent = -exponent;
    }
    skipSpaces();
    if (i != n)
        return std::nullopt;

    // The value is digits x 10^exponent; trim zeros that do not change it.
    exponent -= fractionDigits;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0.0;
    digits.erase(0, first);
    const auto last = digits.find_last_not_of('0');
    exponent += std::int64_t(digits.size() - 1 - last);
    digits.erase(last + 1);

    const std::int64_t decade = std::int64_t(digits.size()) + exponent;
    if (decade > OverflowDecade)
        return std::nullopt;
    if (decade < UnderflowDecade)
        return 0.0;

    digits += 'e';
    digits += std::to_string(exponent);
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = decade < 0 ? 0.0 : HUGE_VAL;
    if (std::fabs(value) > MaxMagnitude)
        return std::nullopt;
    return negative ? -value : value;
}

QString NumberRule::FormatGeneral(double value, QStringView decimalSeparator) {
    if (value == 0)
        return QStringLiteral("0");

    // d.dddddddddddddde±x: the value rounded to 15 significant digits.
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific, 14)
                         .ptr;
    const std::string_view scientific(buffer.data(), std::size_t(end - buffer.data()));
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), end, exponent);

    QString out;
    if (negative)
        out += u'-';
    const auto digitsFrom = [&](std::size_t from, std::size_t count = std::string::npos) {
        return QString::fromLatin1(std::string_view(digits).substr(from, count));
    };
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += decimalSeparator;
            out += QString(-exponent - 1, u'0');
            out += digitsFrom(0);
        } else {
            const std::size_t integerDigits = std::size_t(exponent) + 1;
            out += digitsFrom(0, integerDigits);
            if (digits.size() < integerDigits)
                out += QString(qsizetype(integerDigits - digits.size()), u'0');
            else if (digits.size() > integerDigits)
                (out += decimalSeparator) += digitsFrom(integerDigits);
        }
    } else {
        out += digitsFrom(0, 1);
        if (digits.size() > 1)
            (out += decimalSeparator) += digitsFrom(1);
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

std::optional<QString> NumberRule::Apply(QStringView text, QStringView decimalSeparator) {
    if (text.isEmpty())
        return QStringLiteral("0");
    const std::optional<double> value = Parse(text, decimalSeparator);
    if (!value)
        return std::nullopt;
    return FormatGeneral(*value, decimalSeparator);
}
