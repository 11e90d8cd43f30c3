// The designation rule in process: which typings find which listed
// designations, the suffix file's errors, and the index over a catalogue.

#include "service/DesignationRule.h"

#include "ListedCatalogue.h"
#include "service/CatalogueIndex.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// What typing `typed` finds of `listed`.
enum class Found { Nothing, Beginning, Same };

// Compares every reading of the typing with every reading of the listed designation. A single
// equal pair gives Same at once; otherwise any pair where the typed key begins the listed one
// gives Beginning.
Found found(const DesignationRule& rule, const QString& typed, const QString& listed) {
    // A typing can read more than one way, so Keys holds a count of readings and each is tried.
    const DesignationRule::Keys typedKeys = rule.Read(typed);
    const DesignationRule::Keys listedKeys = rule.Read(listed);
    Found best = Found::Nothing;
    for (std::size_t t = 0; t < typedKeys.count; ++t) {
        for (std::size_t l = 0; l < listedKeys.count; ++l) {
            if (typedKeys[t] == listedKeys[l])
                return Found::Same;
            // Passes whether this typed reading ends in a suffix. That lets a whole typed suffix
            // be kept from counting as the start of a longer one: 6205Z against 6205ZZ below gives
            // Nothing.
            if (DesignationRule::Begins(typedKeys[t], typedKeys.endsWithSuffix[t], listedKeys[l]))
                best = Found::Beginning;
        }
    }
    // Beginning is kept only as a fallback, because an exact match in a later pair returns Same
    // first.
    return best;
}

// Collapses the three outcomes for tests that only ask whether a typing finds a designation at
// all.
bool finds(const DesignationRule& rule, const QString& typed, const QString& listed) {
    return found(rule, typed, listed) != Found::Nothing;
}

TEST(DesignationRule, SpellingsOfOneBearingFindItAndOthersDoNot) {
    const DesignationRule rule;
    // Short aliases keep each row of the table below on one readable line.
    constexpr Found No = Found::Nothing, Begins = Found::Beginning, Same = Found::Same;
    // Each row gives a typing, a listed designation, and the best match that pair must give under
    // the built-in tables.
    const struct {
        QString typed;
        QString listed;
        Found found;
    } cases[] = {
        // separators, case and full-width forms
        {u"6205 2RS"_s, u"6205-2RS"_s, Same},
        {u"6205.2rs"_s, u"6205-2RS"_s, Same},
        {u"6205_2RS"_s, u"6205-2RS"_s, Same},
        {u"  6205-2RS  "_s, u"6205-2RS"_s, Same},
        {u"６２０５－２ＲＳ"_s, u"6205-2RS"_s, Same},
        {u"6205\u30002RS"_s, u"6205-2RS"_s, Same},
        {u"nu 205 e"_s, u"NU205E"_s, Same},
        {u"6205-2RS"_s, u"6205 2 RS"_s, Same},
        // a slash or brackets before a suffix, Chinese words around it
        {u"6205/2RS"_s, u"6205-2RS"_s, Same},
        {u"6205/ZZ"_s, u"6205-2Z"_s, Same},
        {u"6205(2RS)"_s, u"6205-2RS"_s, Same},
        {u"6205（2RS）"_s, u"6205-2RS"_s, Same},
        {u"6205【2RS】"_s, u"6205-2RS"_s, Same},
        {u"6205-2RS轴承"_s, u"6205-2RS"_s, Same},
        {u"深沟球轴承 6205"_s, u"6205"_s, Same},
        {u"轴承6205ZZ"_s, u"6205-2Z"_s, Same},
        {u"轴承"_s, u"6205"_s, No},
        // makers' spellings of one suffix
        {u"6205ZZ"_s, u"6205-2Z"_s, Same},
        {u"6205-2ZR"_s, u"6205-2Z"_s, Same},
        {u"6205LLU"_s, u"6205-2RS"_s, Same},
        {u"6205-DDU"_s, u"6205 2RS"_s, Same},
        {u"6205-2RS1"_s, u"6205LLU"_s, Same},
        {u"6205-LU"_s, u"6205-RS"_s, Same},
        {u"6205VV"_s, u"6205-2RZ"_s, Same},
        {u"6205-LB"_s, u"6205-RZ"_s, Same},
        {u"6205-ZR"_s, u"6205-Z"_s, Same},
        // clearance and tolerance in any place among the suffixes
        {u"6205-2RS C3"_s, u"6205-2RS/C3"_s, Same},
        {u"6205-2RS-C3"_s, u"6205LLU/C3"_s, Same},
        {u"62052RS1C3"_s, u"6205-2RS/C3"_s, Same},
        {u"6205 C3 2RS"_s, u"6205-2RS/C3"_s, Same},
        {u"6205/C3/2RS"_s, u"6205-2RS/C3"_s, Same},
        {u"6205 P5 C3"_s, u"6205/C3P5"_s, Same},
        {u"6205 C3 2RS"_s, u"6205-2RS"_s, No},
        {u"6205-2RS/C3"_s, u"6205-2RS/C3P6"_s, Begins},
        {u"6205 C3 2RS"_s, u"6205-2RS/C3-5"_s, Begins},
        {u"6205-2RS/C3"_s, u"6205-2RS"_s, No},
        {u"6205/C3"_s, u"6205-2RS/C3"_s, No},
        // a typing that reads two ways finds both readings
        {u"62052RS"_s, u"6205-2RS"_s, Same},
        {u"62052RU"_s, u"6205-2RS"_s, Same},
        {u"62052RU"_s, u"62052-RU"_s, Same},
        // the beginning of a designation: within its basic number's digits
        // or a word the table does not know, or before a suffix of its own
        {u"6205"_s, u"6205-2RS"_s, Begins},
        {u"6205-"_s, u"6205-2RS"_s, Begins},
        {u"620"_s, u"6205"_s, Begins},
        {u"6220"_s, u"62205"_s, Begins},
        {u"6205-2"_s, u"6205-2Z"_s, Begins},
        {u"6205-2R"_s, u"6205LLU"_s, Begins},
        {u"KRV 6205"_s, u"KRV-6205-2RS"_s, Begins},
        {u"NU205"_s, u"NU205E"_s, Begins},
        {u"NU205E"_s, u"NU205ECP"_s, Begins},
        {u"6205-2RS"_s, u"6205-2RS/C3"_s, Begins},
        {u"6205Z"_s, u"6205-Z/C3"_s, Begins},
        {u"6205Z"_s, u"6205-ZNR"_s, Begins},
        {u"7205B"_s, u"7205BECBP"_s, Begins},
        // a whole suffix typed is that suffix, never the start of another
        {u"6205Z"_s, u"6205ZZ"_s, No},
        {u"6205Z"_s, u"6205-2Z"_s, No},
        {u"6205 N"_s, u"6205 NR"_s, No},
        {u"6205-RS"_s, u"6205-RSH"_s, Same},
        {u"7205A"_s, u"7205AC"_s, No},
        {u"7205A"_s, u"7205 A"_s, Same},
        // one seal is not two, nor a shield a seal
        {u"6205-RS"_s, u"6205-2RS"_s, No},
        {u"6205-Z"_s, u"6205-2Z"_s, No},
        {u"6205ZZ"_s, u"6205-2RS"_s, No},
        {u"6205LLU"_s, u"6205-2RZ"_s, No},
        // a slash between digits is part of the bore code
        {u"60/22"_s, u"60/22-2RS"_s, Begins},
        {u"6022"_s, u"60/22"_s, No},
        {u"60/22"_s, u"6022"_s, No},
        // suffixes are read after the basic number, never in it or before it
        {u"6202Z"_s, u"6202-Z"_s, Same},
        {u"6202-Z"_s, u"620-2Z"_s, No},
        {u"6202Z"_s, u"620-2Z"_s, Same},
        {u"N205E"_s, u"NR205E"_s, No},
        {u"6205N"_s, u"6205-N"_s, Same},
        {u"6205-NR"_s, u"6205-N"_s, No},
        // letters that no spelling begins are kept whole: HV holds no V;
        // but a variant is read within them
        {u"6205/HV"_s, u"6205-HRZ"_s, No},
        {u"22310CA/W33"_s, u"22310CAW33"_s, Same},
        {u"NU205EC3"_s, u"NU205E/C3"_s, Same},
        // series as people say them
        {u"6800"_s, u"61800"_s, Same},
        {u"6900ZZ"_s, u"61900-2Z"_s, Same},
        {u"6805-2RS"_s, u"61805-2RS"_s, Same},
        {u"680"_s, u"61800"_s, No},
        {u"68000"_s, u"618000"_s, No},
        // nothing else is forgiven
        {u"6206"_s, u"6205"_s, No},
        {u"%"_s, u"6205"_s, No},
    };
    // Every row is checked even after a failure. Both strings go into the message because a row's
    // outcome alone does not say which case it is.
    for (const auto& c : cases) {
        EXPECT_EQ(found(rule, c.typed, c.listed), c.found)
            << c.typed.toStdString() << " typed, " << c.listed.toStdString() << " listed";
    }
}

// ReadBase splits a typing into its base bearing and the clearance or tolerance variants after it.
// A typing with no variants gives no base keys at all.
TEST(DesignationRule, TheBaseBearingLeavesOutItsVariants) {
    const DesignationRule rule;
    const struct {
        QString typed;
        QString base; // a designation that reads as the base bearing
        QStringList variants;
    } cases[] = {
        {u"6312-2RS/C3"_s, u"6312-2RS"_s, {u"C3"_s}},
        {u"7206 AC/P5"_s, u"7206AC"_s, {u"P5"_s}},
        {u"22310CA/W33"_s, u"22310CA"_s, {u"W33"_s}},
        {u"6208 C3 P6"_s, u"6208"_s, {u"C3"_s, u"P6"_s}},
        {u"6205-2RS"_s, {}, {}},
    };
    // Each case compares only the first key of the base with the first reading of the designation
    // written as the base.
    for (const auto& c : cases) {
        const DesignationRule::Base base = rule.ReadBase(c.typed);
        EXPECT_EQ(base.variants, c.variants) << c.typed.toStdString();
        if (c.base.isEmpty()) {
            // Here the count must be zero: "6205-2RS" carries no variant, so no separate base is
            // read.
            EXPECT_EQ(base.keys.count, 0u) << c.typed.toStdString();
        } else {
            // ASSERT rather than EXPECT, so that a zero count ends the test before keys[0] is
            // read. Any later cases are then skipped.
            ASSERT_GT(base.keys.count, 0u) << c.typed.toStdString();
            EXPECT_EQ(base.keys[0], rule.Read(c.base)[0]) << c.typed.toStdString();
        }
    }
}

TEST(SeriesTable, AFileAddsSeriesOrIsRefusedWithItsLines) {
    SeriesTable added = SeriesTable::BuiltIn();
    // Read returns the problems it found, and an empty list means the file was taken. Here the "#"
    // line is a comment and "160 60" makes 60 a spelling of series 160.
    EXPECT_TRUE(added.Read("# an older spelling of ours\n160 60\n").empty());
    // The rule takes both tables, so the added series spelling is in effect alongside the built-in
    // suffixes.
    const DesignationRule rule(SuffixTable::BuiltIn(), added);
    // With 60 spelling 160, the typing 6005 reads the same as 16005.
    EXPECT_EQ(rule.Read(u"6005"_s)[0], rule.Read(u"16005"_s)[0]);
    // Adding a series keeps the built-in ones: 69 still reads as 619.
    EXPECT_EQ(rule.Read(u"6905"_s)[0], rule.Read(u"61905"_s)[0]);

    // Each row is a file's text with the problems it must give, as line number and reason. Line
    // numbers count from 1.
    const struct {
        QByteArray file;
        std::vector<std::pair<qsizetype, QString>> problems;
    } cases[] = {
        {"618\n", {{1, u"a series needs at least one spelling after it"_s}}},
        {"618 6A\n", {{1, u"\"6A\": a series is one to four digits"_s}}},
        {"617 68\n", {{1, u"\"68\" spells a series already"_s}}},
        {"@include x\n", {{1, u"unknown directive \"@include x\""_s}}},
    };
    for (const auto& c : cases) {
        SeriesTable table = SeriesTable::BuiltIn();
        // The series table reports its problems in the suffix table's Problem type.
        const std::vector<SuffixTable::Problem> problems = table.Read(c.file);
        ASSERT_EQ(problems.size(), c.problems.size()) << c.file.toStdString();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.problems[i].first) << c.file.toStdString();
            EXPECT_EQ(problems[i].reason, c.problems[i].second) << c.file.toStdString();
        }
        // A refused file leaves the table equal to the built-in one, so no line of a bad file is
        // half applied.
        EXPECT_TRUE(table == SeriesTable::BuiltIn()) << c.file.toStdString();
    }
}

// On each line, the first word names a suffix and the rest are its spellings. Spaces, commas, tabs
// and CRLF line ends all separate them. A duplicate is caught even in full-width form, since "２ＲＳ"
// counts as the 2RS of the same line. Reasons escape control bytes and shorten long text: a
// directive of "@" and 100 x's is shown as its first 40 characters followed by "…".
TEST(SuffixTable, EveryBadLineOfAFileIsToldAndTheTableStaysAsItWas) {
    const struct {
        QByteArray file;
        std::vector<std::pair<qsizetype, QString>> problems;
    } cases[] = {
        {"# comments and blank lines are fine\n\n2RS 2RSL  # a low-friction seal\n", {}},
        {"2RS, 2RSL,2RSX\t2RSY\r\n", {}},
        {"2RS 2-RS\n", {{1, u"\"2-RS\": a spelling holds only the letters A to Z and digits"_s}}},
        {"2RS\n22 2RSL\n",
         {{2, u"\"22\": a spelling needs a letter, or it would be read in basic numbers"_s}}},
        {"2RS ２ＲＳ\n", {{1, u"\"２ＲＳ\" is listed on line 1 already"_s}}},
        {"ZZ 2Z\nRS\n2Z\n", {{3, u"\"2Z\" is listed on line 1 already"_s}}},
        {"2RS 2RSL\nZZ LLU\n",
         {{2, u"\"ZZ\" is a spelling of 2Z and \"LLU\" of 2RS; a line lists one suffix's "
              "spellings"_s}}},
        {"2RS ABCDEFGHIJKLM\n", {{1, u"\"ABCDEFGHIJKLM\": a spelling is at most 12 characters"_s}}},
        {"2RS 2RSÜ\n", {{1, u"\"2RSÜ\": a spelling holds only the letters A to Z and digits"_s}}},
        {"2RS\n@replace\n", {{2, u"@replace comes before the first suffix"_s}}},
        {"@include other\n", {{1, u"unknown directive \"@include other\""_s}}},
        // a file's bytes never reach the terminal raw, nor a whole long line
        {"2RS 2R\x1b[2JS\n",
         {{1, u"\"2R\\x1b[2JS\": a spelling holds only the letters A to Z and digits"_s}}},
        {"@" + QByteArray(100, 'x') + "\n",
         {{1, u"unknown directive \"@"_s + QString(39, u'x') + u"…\""_s}}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh built-in table, so files cannot affect one another.
        SuffixTable table = SuffixTable::BuiltIn();
        const std::vector<SuffixTable::Problem> problems = table.Read(c.file);
        ASSERT_EQ(problems.size(), c.problems.size()) << c.file.toStdString();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.problems[i].first) << c.file.toStdString();
            EXPECT_EQ(problems[i].reason, c.problems[i].second) << c.file.toStdString();
        }
        // Only refused files are checked against the built-in table, because an accepted file has
        // added to it.
        if (!problems.empty()) {
            EXPECT_TRUE(table == SuffixTable::BuiltIn()) << c.file.toStdString();
        }
    }
}

TEST(SuffixTable, AFileAddsToTheBuiltInTableOrReplacesIt) {
    // Reads the file into a copy of the built-in suffix table. It expects no problems and builds a
    // rule from the table alone.
    const auto ruleWith = [](const QByteArray& file) {
        SuffixTable table = SuffixTable::BuiltIn();
        EXPECT_TRUE(table.Read(file).empty());
        return DesignationRule(table);
    };
    // New spellings join the suffix whose spelling their line names; the
    // others stay, and a new suffix stands alone.
    const DesignationRule added = ruleWith("LLU 2RSL\nEE 2EE\n");
    // "LLU 2RSL" names LLU, already a spelling of 2RS, so 2RSL joins that suffix's spellings and
    // now matches 2RS.
    EXPECT_TRUE(finds(added, u"6205-2RSL"_s, u"6205-2RS"_s));
    // 2RSL joined the whole group, so it also matches DD, another spelling of the same suffix.
    EXPECT_TRUE(finds(added, u"6205-2RSL"_s, u"6205 DD"_s));
    EXPECT_TRUE(finds(added, u"6205ZZ"_s, u"6205-2Z"_s));
    // EE names no known suffix, so "EE 2EE" makes a new suffix with 2EE as its only other
    // spelling.
    EXPECT_TRUE(finds(added, u"6205-2EE"_s, u"6205EE"_s));
    // Without the file, the built-in table knows neither 2RSL nor EE.
    EXPECT_FALSE(finds(DesignationRule(), u"6205-2RSL"_s, u"6205-2RS"_s));
    EXPECT_FALSE(finds(DesignationRule(), u"6205-2EE"_s, u"6205EE"_s));
    // "@replace" leaves only the file's suffixes.
    const DesignationRule replaced = ruleWith("@replace\n2RS LLU\n");
    // After @replace, only the file's lines count, so LLU still matches 2RS because the file lists
    // it.
    EXPECT_TRUE(finds(replaced, u"6205LLU"_s, u"6205-2RS"_s));
    // ZZ and 2Z were built-in spellings only, so they no longer match.
    EXPECT_FALSE(finds(replaced, u"6205ZZ"_s, u"6205-2Z"_s));
    // DD is gone too, since the file gave 2RS no spelling but LLU.
    EXPECT_FALSE(finds(replaced, u"6205-DD"_s, u"6205-2RS"_s));
}

// A small catalogue of one brand and type: each designation a product,
// IDs from 1 in the order given.
CatalogueContents catalogueOf(const std::vector<std::pair<int, QString>>& designations) {
    // Every product is type 1 and keeps the default sizes of 25, 52 and 15. Only the brand and
    // designation vary.
    std::vector<ListedProduct> products;
    for (const auto& [brand, designation] : designations)
        products.push_back({.brand = brand, .type = 1, .designation = designation});
    return ListedCatalogue({{1, u"A"_s}, {2, u"B"_s}, {3, u"C"_s}},
                           {{1, u"深沟球轴承"_s, BearingKind::DeepGrooveBall}}, products);
}

// Sorted, because these tests check which products are found, not the order they come in.
std::vector<int> idsFound(const CatalogueIndex& index, const SearchFilter& filter) {
    std::vector<int> ids;
    for (const CatalogueIndex::Position position : index.search(filter, 1000).positions)
        ids.push_back(index.record(position).product.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(CatalogueIndex, FindsEveryReadingOfATypingWithEveryOtherCriterion) {
    const CatalogueIndex index(catalogueOf({{1, u"6205-2RS"_s},
                                            {2, u"62052-RU"_s},
                                            {3, u"6205 LLU"_s},
                                            {1, u"6205-2Z"_s},
                                            {2, u"6205"_s}}));
    // 62052RU reads both as 6205 with 2RU and as 62052 with RU. That finds 6205-2RS, 62052-RU and
    // 6205 LLU (a 2RS spelling), but not the 2Z product or the bare 6205.
    EXPECT_EQ(idsFound(index, {.model = u"62052RU"_s}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(idsFound(index, {.brandId = 1, .model = u"62052RU"_s}), (std::vector<int>{1}));
    // ZZ reads as 2Z, which leaves product 4, and its default bore of 25 passes the size
    // criterion.
    EXPECT_EQ(idsFound(index, {.model = u"6205ZZ"_s, .d = 25}), (std::vector<int>{4}));
    // Every product here has bore 25, so bore 30 leaves nothing, whatever the designation.
    EXPECT_EQ(idsFound(index, {.model = u"6205ZZ"_s, .d = 30}), (std::vector<int>{}));
    // A designation that reads as nothing asks for none.
    EXPECT_EQ(idsFound(index, {.model = u" - "_s}), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Product 1's equivalents are the products read as the same bearing under other spellings: 2RS1
// and 62052RS. The 2Z product is a different bearing and product 1 itself is not included.
TEST(CatalogueIndex, EquivalentsAreTheSameBearingHoweverEachBrandSpellsIt) {
    const CatalogueIndex index(catalogueOf(
        {{1, u"6205 2RS"_s}, {2, u"6205-2RS1"_s}, {3, u"62052RS"_s}, {2, u"6205-2Z"_s}}));
    std::vector<int> ids;
    // product(1) looks the product up by its ID, and equivalents() gives records in ID order here.
    for (const ProductRecord& other : index.equivalents(index.product(1)->product))
        ids.push_back(other.product.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
}

} // namespace
