#pragma once

#include <QString>

#include <optional>

// The rule a dimension's text must pass, on the client as typed and on the
// server as sent: empty means "0"; otherwise a decimal number no larger in
// magnitude than 1.7E308, written back in general format with 15 significant
// digits.
namespace NumberRule {

std::optional<double> Parse(QStringView text, QStringView decimalSeparator);
QString FormatGeneral(double value, QStringView decimalSeparator);
std::optional<QString> Apply(QStringView text, QStringView decimalSeparator);

} // namespace NumberRule
