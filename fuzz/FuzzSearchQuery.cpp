// Query building and the number rule on any template and field texts: no
// crash, and every number the rule accepts is a fixed point of the rule.

#include "protocol/NumberRule.h"
#include "search/SearchQuery.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const auto part = [&parts](int i) { return parts.value(i); };
    const SearchCriteria criteria{part(1), part(2), part(3), part(4), part(5), part(6), part(7)};
    for (const QString& separator : {QStringLiteral("."), QStringLiteral(",")}) {
        BuildSearchQuery(part(0), criteria, separator);
        for (const QString& text : {criteria.innerDia, criteria.outerDia, criteria.thickness}) {
            const std::optional<QString> value = NumberRule::Apply(text, separator);
            if (value && NumberRule::Apply(*value, separator) != value)
                __builtin_trap();
        }
    }
    return 0;
}
