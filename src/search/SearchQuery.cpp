#include "SearchQuery.h"

#include "net/ServiceAddress.h"
#include "protocol/NumberRule.h"
#include "protocol/Service.h"

QString InvalidDimensionMessage(DimensionField field) {
    switch (field) {
    case DimensionField::InnerDia:
        return QStringLiteral("输入的内径，格式不正确！");
    case DimensionField::OuterDia:
        return QStringLiteral("输入的外径，格式不正确！");
    case DimensionField::Thickness:
        return QStringLiteral("输入的厚度，格式不正确！");
    }
    return {};
}

SearchQuery BuildSearchQuery(const QString& searchTemplate, const SearchCriteria& criteria,
                             QStringView decimalSeparator) {
    SearchQuery query{searchTemplate, std::nullopt};
    const auto fill = [&query](QStringView placeholder, QStringView value) {
        query.text.replace(placeholder.toString(), EncodeQueryValue(value), Qt::CaseSensitive);
    };
    using namespace Protocol::SearchParameters;
    fill(BrandId.placeholder, criteria.brandId);
    fill(TypeId.placeholder, criteria.productTypeId);
    fill(ModelType.placeholder, criteria.designationKind);
    fill(Model.placeholder, criteria.model);

    const struct {
        QStringView placeholder;
        const QString& text;
        DimensionField field;
    } dimensions[] = {
        {InnerDia.placeholder, criteria.innerDia, DimensionField::InnerDia},
        {OuterDia.placeholder, criteria.outerDia, DimensionField::OuterDia},
        {Thickness.placeholder, criteria.thickness, DimensionField::Thickness},
    };
    for (const auto& dimension : dimensions) {
        const std::optional<QString> value = NumberRule::Apply(dimension.text, decimalSeparator);
        if (!value)
            return SearchQuery{QString(), dimension.field};
        fill(dimension.placeholder, *value);
    }
    return query;
}
