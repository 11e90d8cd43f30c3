#pragma once

#include <QString>

#include <optional>

// The three dimension edits of a search page, in the order they are checked.
enum class DimensionField { InnerDia, OuterDia, Thickness };

// The message shown when a dimension is not a valid number.
QString InvalidDimensionMessage(DimensionField field);

// What the user chose and typed on a search page. The IDs are the code-list
// names of the chosen entries; the dimensions are the edits' raw texts.
struct SearchCriteria {
    QString brandId;
    QString productTypeId;
    QString designationKind;
    QString model;
    QString innerDia;
    QString outerDia;
    QString thickness;
};

// A filled search template, or the first dimension that failed the number rule.
struct SearchQuery {
    QString text;
    std::optional<DimensionField> invalidField;
};

// Fills the seven placeholders of `searchTemplate` in order, each replacement
// replacing every occurrence of its placeholder in the text as it stands. The
// inserted values are percent-encoded (see EncodeQueryValue), "$" excepted, so
// a placeholder typed into the model text is still filled by a later step.
SearchQuery BuildSearchQuery(const QString& searchTemplate, const SearchCriteria& criteria,
                             QStringView decimalSeparator);
