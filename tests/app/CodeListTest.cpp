/*
 * Tests the code list's text form, name lookups and index checks, and the catalogue store's
 * code-list attachment. A parameterized suite fixes how text splits into entries. Further tests
 * cover writing text, round trips, name=value splitting, case-insensitive lookup, insertion,
 * out-of-range errors and the designation-kind captions.
 */
#include "app/CodeList.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the entries back in order, so a test can compare whole lists.
QStringList linesOf(const CodeList& list) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Line(i);
    return lines;
}

QStringList parse(const QString& text) {
    CodeList list;
    list.SetDelimitedText(text);
    return linesOf(list);
}

struct ParseCase {
    const char* name;
    QString text;
    QStringList lines;
};

class CodeListParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CodeListParse, GivesTheLines) {
    EXPECT_EQ(parse(GetParam().text), GetParam().lines);
}

// The cases pin the splitting rules: CR, LF, space, tab and control characters such as 0x01 and
// 0x1F separate entries, and runs of them leave no empty entries, while comma, DEL and U+3000 do
// not separate. A quote opens a quoted entry only at the entry's start, doubled quotes give one,
// an unclosed quote drops the last character, and a NUL ends the text.
INSTANTIATE_TEST_SUITE_P(
    TextForm, CodeListParse,
    testing::Values(
        ParseCase{"CrLf", u"12=Alpha\r\n13=Beta"_s, {u"12=Alpha"_s, u"13=Beta"_s}},
        ParseCase{"LeadingSpacesEmptyLinesTrailingBreak",
                  u"  12=Alpha\r\n\r\n13=Beta\r\n"_s,
                  {u"12=Alpha"_s, u"13=Beta"_s}},
        ParseCase{"LfAndCrAloneSeparate", u"1=a\n2=b\r3=c"_s, {u"1=a"_s, u"2=b"_s, u"3=c"_s}},
        ParseCase{"UnquotedSpaceSplits", u"5=Deep groove"_s, {u"5=Deep"_s, u"groove"_s}},
        ParseCase{"QuotedSpaceStays", u"\"5=Deep groove\""_s, {u"5=Deep groove"_s}},
        ParseCase{"CommaIsNoSeparator", u"7=a,b"_s, {u"7=a,b"_s}},
        ParseCase{"DoubledQuote", u"\"6=say \"\"hi\"\"\""_s, {u"6=say \"hi\""_s}},
        ParseCase{"UnclosedQuoteLosesLastCharacter", u"\"6=abc"_s, {u"6=ab"_s}},
        ParseCase{"EmptyQuotedEntry", u"1=a \"\" 2=b"_s, {u"1=a"_s, QString(), u"2=b"_s}},
        ParseCase{"TextAfterClosingQuoteStartsAnEntry", u"\"1=a b\"2=c"_s, {u"1=a b"_s, u"2=c"_s}},
        ParseCase{"QuoteInsideUnquotedEntryStays", u"1=a\"b"_s, {u"1=a\"b"_s}},
        ParseCase{"OnlySeparators", u" \r\n\t\x01 "_s, {}}, ParseCase{"Empty", QString(), {}},
        ParseCase{"EndsAtNul",
                  QStringView(u"1=a\r\n2=b\0"
                              u"3=c",
                              13)
                      .toString(),
                  {u"1=a"_s, u"2=b"_s}},
        ParseCase{
            "IdeographicSpaceAndColonStay", u"2=\u3000新型号\uff1a"_s, {u"2=\u3000新型号\uff1a"_s}},
        ParseCase{"ControlCharactersSeparate",
                  u"1=a\x1f"
                  u"2=b\x7f"_s,
                  {u"1=a"_s, u"2=b\x7f"_s}}),
    [](const auto& p) { return std::string(p.param.name); });

// The writer joins entries with CR alone and quotes those holding a space, tab or quote, doubling
// the inner quotes; an empty entry is written as "" when it stands alone, but as nothing between
// CRs.
TEST(CodeList, WritesTheTextForm) {
    const struct {
        QStringList lines;
        QString text;
    } cases[] = {
        {{}, QString()},
        {{QString()}, u"\"\""_s},
        {{u"1=a"_s, u"2=b c"_s, u"3=\"q\""_s}, u"1=a\r\"2=b c\"\r\"3=\"\"q\"\"\""_s},
        {{u"1=a"_s, QString(), u"2=b"_s}, u"1=a\r\r2=b"_s},
        {{u"1=tab\there"_s}, u"\"1=tab\there\""_s},
    };
    for (const auto& c : cases) {
        CodeList list;
        for (const QString& line : c.lines)
            list.Add(line);
        EXPECT_EQ(list.DelimitedText(), c.text);
    }
}

TEST(CodeList, WrittenTextParsesBackToTheSameLines) {
    // Covers a space, quotes and CR LF, which the writer must quote to survive parsing, plus
    // non-ASCII text and a comma, which pass as they are.
    const QStringList lines = {u"1=a b"_s, u"2=\"x\""_s, u"3=\r\n"_s, u"4=中文"_s, u"5=,"_s};
    CodeList list;
    for (const QString& line : lines)
        list.Add(line);
    EXPECT_EQ(parse(list.DelimitedText()), lines);
}

TEST(CodeList, NamesAndValues) {
    CodeList list;
    // Names and values split at the first "=", so "8=x=y" gives 8 and x=y; "=9" and "plain" both
    // give an empty name and value.
    list.SetDelimitedText(u"8=x=y\r=9\rplain\r12=Alpha"_s);
    const struct {
        QString name;
        QString value;
    } expected[] = {{u"8"_s, u"x=y"_s}, {}, {}, {u"12"_s, u"Alpha"_s}};
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Names(i), expected[i].name) << i;
        EXPECT_EQ(list.ValueFromIndex(i), expected[i].value) << i;
    }
    EXPECT_EQ(list.Values(u"8"), u"x=y"_s);
    EXPECT_EQ(list.Values(u"missing"), QString());
}

TEST(CodeList, FindsNamesIgnoringCaseAndNeverByPrefix) {
    CodeList store;
    // Lookup is case-insensitive and exact, the first match wins, and a line with no "=" has no
    // name.
    store.Add(u"ModelType=1"_s);
    store.Add(u"Brands=12=Alpha"_s);
    store.Add(u"Brands=second"_s);
    store.Add(u"NoEquals"_s);
    EXPECT_EQ(store.IndexOfName(u"brands"), 1);
    EXPECT_EQ(store.IndexOfName(u"BRANDS"), 1);
    EXPECT_EQ(store.IndexOfName(u"Brand"), -1);
    EXPECT_EQ(store.IndexOfName(u"NoEquals"), -1);
    EXPECT_EQ(store.Values(u"Brands"), u"12=Alpha"_s);
}

TEST(CodeList, InsertAtZeroPutsTheLineFirst) {
    CodeList brands;
    brands.SetDelimitedText(u"12=Alpha\r\n13=Beta\r\n"_s);
    brands.Insert(0, u"All=所有品牌"_s);
    EXPECT_EQ(linesOf(brands), (QStringList{u"All=所有品牌"_s, u"12=Alpha"_s, u"13=Beta"_s}));
    EXPECT_EQ(brands.Names(0), u"All"_s);
    EXPECT_EQ(brands.ValueFromIndex(0), u"所有品牌"_s);
    // Index 3 equals Count here, so Insert appends.
    brands.Insert(3, u"14=Gamma"_s);
    EXPECT_EQ(brands.Line(3), u"14=Gamma"_s);
}

TEST(CodeList, IndexOutOfRangeThrowsAndLeavesTheListAlone) {
    CodeList list;
    list.Add(u"1=a"_s);
    const CodeList other;
    // Every index check throws std::out_of_range without changing the list; Objects defaults to
    // nullptr.
    EXPECT_THROW(list.Insert(2, u"x"_s), std::out_of_range);
    EXPECT_THROW(list.Insert(-1, u"x"_s), std::out_of_range);
    EXPECT_THROW(list.Line(1), std::out_of_range);
    EXPECT_THROW(list.Names(-1), std::out_of_range);
    EXPECT_THROW(list.ValueFromIndex(1), std::out_of_range);
    EXPECT_THROW(list.Objects(1), std::out_of_range);
    EXPECT_THROW(list.SetObjects(1, &other), std::out_of_range);
    EXPECT_EQ(linesOf(list), QStringList{u"1=a"_s});
    EXPECT_EQ(list.Objects(0), nullptr);
}

TEST(CodeList, ModelTypeTextKeepsItsCaptions) {
    // This is the same text as DesignationKindText; it must come back unchanged, with three CR
    // separators.
    const QString text = u"1=所有型号：\r2=\u3000新型号：\r3=\u3000旧型号：\r4=品牌型号："_s;
    CodeList designationKinds;
    designationKinds.SetDelimitedText(text);
    EXPECT_EQ(designationKinds.DelimitedText(), text);
    EXPECT_EQ(designationKinds.DelimitedText().count(u'\r'), 3);
    EXPECT_EQ(designationKinds.ValueFromIndex(1), u"\u3000新型号："_s);
    EXPECT_EQ(designationKinds.Names(3), u"4"_s);
}

TEST(CatalogueStore, AttachesCodeListsByName) {
    CatalogueStore store;
    CodeList brands;
    store.Add(u"ModelType=x"_s);
    store.Add(u"Brands=12=Alpha"_s);
    // Attachment matches names case-insensitively; an unattached line gives nullptr, and an absent
    // name throws.
    store.AttachCodeList(u"brands", &brands);
    EXPECT_EQ(store.CodeListOf(u"Brands"), &brands);
    EXPECT_EQ(store.CodeListOf(u"ModelType"), nullptr);
    EXPECT_THROW(store.AttachCodeList(u"Types", &brands), std::out_of_range);
    EXPECT_THROW(store.CodeListOf(u"Types"), std::out_of_range);
}

} // namespace
