/*
 * Checks the rule that turns typed dimension texts into the numbers a search sends, and the
 * builder that fills a query template from the search criteria. NumberRule::Apply is run over a
 * table of texts with a point separator, then with a comma separator, and over random texts to
 * show that its output is a fixed point. FormatGeneral is compared with the C library's %.15G, and
 * its output must parse back. BuildSearchQuery is checked for substitution order, for
 * percent-encoding, and for reporting the first of the three dimensions that fails.
 */
#include "search/SearchQuery.h"

#include "protocol/NumberRule.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

struct NumberCase {
    QString text;
    QString sent; // empty: the field is rejected
};

// gtest prints a parameter through PrintTo, so each case is named by its typed text rather than by
// the struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    PrintTo(c.text, os);
}

class NumberRuleWithPoint : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberRuleWithPoint, NormalisesOrRejects) {
    const std::optional<QString> value = NumberRule::Apply(GetParam().text, u".");
    // An empty expected text means rejection, so any value the rule gave is printed to show what
    // it wrongly accepted.
    if (GetParam().sent.isEmpty())
        EXPECT_FALSE(value) << value.value_or(QString()).toStdString();
    else
        EXPECT_EQ(value.value_or(u"<rejected>"_s), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberRuleWithPoint,
    testing::Values(
        NumberCase{QString(), u"0"_s}, NumberCase{u" "_s, {}}, NumberCase{u"12.5"_s, u"12.5"_s},
        NumberCase{u"  12.50  "_s, u"12.5"_s}, NumberCase{u"+3"_s, u"3"_s},
        NumberCase{u"1e3"_s, u"1000"_s}, NumberCase{u"007"_s, u"7"_s}, NumberCase{u"."_s, u"0"_s},
        NumberCase{u"5."_s, u"5"_s}, NumberCase{u".5"_s, u"0.5"_s}, NumberCase{u"1E"_s, u"1"_s},
        NumberCase{u"1e+"_s, u"1"_s}, NumberCase{u"-.E-"_s, u"0"_s}, NumberCase{u"-0"_s, u"0"_s},
        NumberCase{u"-25"_s, u"-25"_s}, NumberCase{u"12,5"_s, {}}, NumberCase{u"E5"_s, {}},
        NumberCase{u"-"_s, {}}, NumberCase{u"+"_s, {}}, NumberCase{u"1 2"_s, {}},
        NumberCase{u"\t12"_s, {}}, NumberCase{u"12\u00a0"_s, {}}, NumberCase{u"1,000"_s, {}},
        NumberCase{u"0x10"_s, {}}, NumberCase{u"1e3e"_s, {}}, NumberCase{u"1.2.3"_s, {}},
        NumberCase{u"１２"_s, {}}, NumberCase{u"inf"_s, {}}, NumberCase{u"nan"_s, {}},
        NumberCase{u"1.7E308"_s, u"1.7E308"_s}, NumberCase{u"-1.7E308"_s, u"-1.7E308"_s},
        NumberCase{u"1.8E308"_s, {}}, NumberCase{u"1E309"_s, {}},
        NumberCase{u"1E999999999999999999999"_s, {}},
        NumberCase{u"1E-999999999999999999999"_s, u"0"_s},
        NumberCase{u"0.000000000000000000000000000001E30"_s, u"1"_s},
        NumberCase{u"0.0001"_s, u"0.0001"_s}, NumberCase{u"0.00001"_s, u"1E-5"_s},
        NumberCase{u"0.000123"_s, u"0.000123"_s}, NumberCase{u"2.5e16"_s, u"2.5E16"_s},
        NumberCase{u"1e20"_s, u"1E20"_s}, NumberCase{u"999999999999999"_s, u"999999999999999"_s},
        NumberCase{u"1e15"_s, u"1E15"_s}, NumberCase{u"9999999999999999"_s, u"1E16"_s},
        NumberCase{u"123456789012345678"_s, u"1.23456789012346E17"_s},
        NumberCase{u"0.1"_s, u"0.1"_s}, NumberCase{u"1.23456789012345678"_s, u"1.23456789012346"_s},
        NumberCase{u"-0.00001234"_s, u"-1.234E-5"_s}));

// With a comma separator the comma is the decimal mark in input and output alike, and a point
// becomes a stray character.
TEST(NumberRule, UsesTheLocaleDecimalSeparator) {
    EXPECT_EQ(NumberRule::Apply(u"12,5", u","), u"12,5"_s);
    EXPECT_EQ(NumberRule::Apply(u"0,00001", u","), u"1E-5"_s);
    EXPECT_EQ(NumberRule::Apply(u",", u","), u"0"_s);
    EXPECT_FALSE(NumberRule::Apply(u"12.5", u","));
}

// The C library's "%.15G" follows the same rules but for the exponent's sign
// and leading zeros.
QString referenceGeneral(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'E');
    if (e < 0)
        return text;
    // %G always writes a sign and at least two exponent digits; the plus is dropped, the minus
    // kept, and leading zeros skipped while the last digit stays, so 1E+05 becomes 1E5 and 1E-05
    // becomes 1E-5.
    const QChar sign = text[e + 1];
    qsizetype digits = e + 2;
    while (digits < text.size() - 1 && text[digits] == u'0')
        ++digits;
    return text.first(e + 1) + (sign == u'-' ? u"-"_s : QString()) + text.sliced(digits);
}

TEST(NumberRule, FormatsLikeTheReferenceAndParsesBack) {
    // Each round advances the bits by one linear congruential step and reinterprets them as a
    // double, so the same 100000 values are tried on every run.
    std::uint64_t bits = 0x3ff0000000000000;
    for (int i = 0; i < 100000; ++i) {
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Values past 1.7E308 are skipped because the rule's own range ends there, as the 1.8E308
        // row above shows.
        if (!std::isfinite(value) || std::fabs(value) > 1.7E308)
            continue;
        const QString text = NumberRule::FormatGeneral(value, u".");
        ASSERT_EQ(text, referenceGeneral(value));
        ASSERT_TRUE(NumberRule::Parse(text, u".")) << text.toStdString();
    }
}

SearchCriteria defaults() {
    return {u"All"_s, u"All"_s, u"1"_s, QString(), QString(), QString(), QString()};
}

const QString Template =
    u"&BrandID=$BrandID$&TypeID=$ProductTypeID$&ModelType=$ModelType$&Model=$Model$"
    "&d=$InnerDia$&D=$OuterDia$&B=$Thickness$"_s;

TEST(BuildSearchQuery, FillsThePlaceholdersOfAFreshPage) {
    const SearchQuery query = BuildSearchQuery(Template, defaults(), u".");
    EXPECT_FALSE(query.invalidField);
    EXPECT_EQ(query.text, u"&BrandID=All&TypeID=All&ModelType=1&Model=&d=0&D=0&B=0"_s);
}

TEST(BuildSearchQuery, ReplacesEveryOccurrenceCaseSensitivelyInOrder) {
    SearchCriteria criteria = defaults();
    // The model text is itself a placeholder: placeholders are replaced one after another over the
    // whole text, so the later Thickness pass turns it into 15, the thickness normalised from "
    // 15.0 ".
    criteria.model = u"$Thickness$"_s;
    criteria.thickness = u" 15.0 "_s;
    criteria.innerDia = u"25"_s;
    const SearchQuery query = BuildSearchQuery(
        u"?a=$BrandID$$BrandID$&b=$brandid$&m=$Model$&d=$InnerDia$&noplaceholder"_s, criteria,
        u".");
    EXPECT_EQ(query.text, u"?a=AllAll&b=$brandid$&m=15&d=25&noplaceholder"_s);
}

TEST(BuildSearchQuery, EncodesInsertedValues) {
    SearchCriteria criteria = defaults();
    criteria.brandId = u"12"_s;
    criteria.model = u"6205-2RS a&b=c#d+e%f 轴承"_s;
    const SearchQuery query = BuildSearchQuery(u"&m=$Model$&b=$BrandID$"_s, criteria, u".");
    // Space, &, =, #, + and % are percent-encoded, and non-ASCII letters as their UTF-8 bytes,
    // while letters, digits and the hyphen stay as they are.
    EXPECT_EQ(query.text, u"&m=6205-2RS%20a%26b%3Dc%23d%2Be%25f%20%E8%BD%B4%E6%89%BF&b=12"_s);
}

TEST(BuildSearchQuery, ReportsTheFirstFailingDimension) {
    const struct {
        QString inner, outer, thickness;
        std::optional<DimensionField> field;
    } cases[] = {
        {u"x"_s, u"y"_s, u"z"_s, DimensionField::InnerDia},
        {u"1"_s, u" "_s, u"z"_s, DimensionField::OuterDia},
        {u"1"_s, u"2"_s, u"1E309"_s, DimensionField::Thickness},
        {u"1"_s, u"2"_s, u"3"_s, std::nullopt},
    };
    // Dimensions are checked inner, outer, thickness in that order: the first case, with all three
    // bad, reports only the inner diameter, and any failure leaves the query text empty.
    for (const auto& c : cases) {
        SearchCriteria criteria = defaults();
        criteria.innerDia = c.inner;
        criteria.outerDia = c.outer;
        criteria.thickness = c.thickness;
        const SearchQuery query = BuildSearchQuery(Template, criteria, u".");
        EXPECT_EQ(query.invalidField, c.field) << c.inner.toStdString();
        EXPECT_EQ(query.text.isEmpty(), c.field.has_value());
    }
    EXPECT_EQ(InvalidDimensionMessage(DimensionField::InnerDia), u"输入的内径，格式不正确！"_s);
    EXPECT_EQ(InvalidDimensionMessage(DimensionField::OuterDia), u"输入的外径，格式不正确！"_s);
    EXPECT_EQ(InvalidDimensionMessage(DimensionField::Thickness), u"输入的厚度，格式不正确！"_s);
}

} // namespace

namespace {

// Whatever the user types, the rule either rejects it or gives a number that
// the rule itself accepts unchanged.
TEST(NumberRule, AcceptedTextsNormaliseToAFixedPoint) {
    // Digits, signs, point, exponent letters and characters the rule refuses, so random texts fall
    // on both sides of the rule.
    const QString alphabet = u"0123456789.+-eE ,x\t"_s;
    std::uint32_t state = 1;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int n = 0; n < 12; ++n) {
            // A text ends early whenever the bits from 16 up are a multiple of 5, so texts run
            // from 0 to 12 characters.
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 5 == 0)
                break;
            text += alphabet[(state >> 8) % alphabet.size()];
        }
        const std::optional<QString> value = NumberRule::Apply(text, u".");
        if (value) {
            // Running the rule again on its own output must give that output back.
            ASSERT_EQ(NumberRule::Apply(*value, u"."), value) << text.toStdString();
        }
    }
}

} // namespace
