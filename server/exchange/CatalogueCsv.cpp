/*
 * Reads a bearing catalogue from CSV text or from a workbook's first sheet, numbers what it lists
 * against the catalogue it replaces, and writes a catalogue back as CSV. Read and ReadWorkbook
 * both feed records one at a time into a ListingReader. The reader looks for the header among the
 * first lines, maps each header cell to a column through headerName and columnNamed, then checks
 * every later line with a LineCheck. A line with any problem is dropped, so a single pass reports
 * every problem in the file. Numbered then gives products, brands and types their IDs through
 * NameNumbers. Write emits the columns in the order of the Column enum, under the English names
 * that columnNamed recognises on reading.
 */
#include "CatalogueCsv.h"

#include "model/NumberText.h"
#include "model/QuotedText.h"
#include "protocol/AsciiFold.h"
#include "spreadsheet/DelimitedText.h"
#include "spreadsheet/TextFile.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

using Record = DelimitedText::Record<char>;

// With the pseudo-columns after ColumnCount (Unnamed, RowNumber, ...).
enum Column : int {
    // The order matters: Columns is indexed by it, and Write emits the header and every row in
    // this order.
    BrandColumn,
    TypeColumn,
    DesignationColumn,
    OldDesignationColumn,
    BrandDesignationColumn,
    BoreColumn,
    OutsideColumn,
    WidthColumn,
    DynamicLoadColumn,
    StaticLoadColumn,
    LimitingSpeedColumn,
    MassColumn,
    KindColumn,
    IdColumn,
    BrandIdColumn,
    TypeIdColumn,
    ColumnCount
};

// The English name serves three purposes: it names the column in a header, it labels a Problem,
// and it is what Write puts in the header row.
struct ColumnRule {
    const char* name;
    bool required;
    // The column's names in Chinese, as the client's grid and export, and
    // traders' spreadsheets and ERPs, head it; a unit or symbol after one
    // is let be (内径d(mm), 单重(kg)).
    std::initializer_list<QStringView> chinese;
};

// The client's grid and export head these columns as a search result does.
constexpr QStringView captionOf(Protocol::ResultColumn column) {
    return Protocol::ResultCaptions[column];
}

// Indexed by Column, so the entries must keep the enum's order. The six entries marked true are
// the columns that refuseHeader's message lists.
const ColumnRule Columns[ColumnCount] = {
    {"brand", true, {captionOf(Protocol::Brand), u"品牌名称"}},
    {"type",
     true,
     {captionOf(Protocol::Type), u"轴承类型", u"产品类型", u"类别", u"产品类别", u"轴承类别"}},
    {"designation",
     true,
     {captionOf(Protocol::Designation), u"新型号", u"规格型号", u"型号规格", u"产品型号",
      u"轴承型号"}},
    {"old_designation", false, {captionOf(Protocol::OldDesignation), u"老型号"}},
    {"brand_designation", false, {captionOf(Protocol::BrandDesignation)}},
    {"bore", true, {u"内径"}},
    {"outside_diameter", true, {u"外径"}},
    {"width", true, {u"宽度", u"宽", u"厚度", u"高度"}},
    {"dynamic_load",
     false,
     {u"额定动载荷", u"基本额定动载荷", u"动载荷", u"额定动负荷", u"基本额定动负荷"}},
    {"static_load",
     false,
     {u"额定静载荷", u"基本额定静载荷", u"静载荷", u"额定静负荷", u"基本额定静负荷"}},
    {"limiting_speed", false, {u"极限转速", u"转速"}},
    {"mass", false, {u"重量", u"质量", u"单重", u"净重"}},
    {"kind", false, {u"种类"}},
    {"id", false, {captionOf(Protocol::ProductId)}},
    {"brand_id", false, {u"品牌编号"}},
    {"type_id", false, {u"类型编号"}},
};

// Names that tell their column only by the symbol after them (外形尺寸 d,
// 额定载荷 Cr), or by the symbol alone (d, D, B, C0r); symbols keep their
// case, which tells a bore from an outside diameter.
struct SymbolRule {
    // Each list of words begins with the empty string, so a header cell holding only a symbol, as
    // "d" or "C0r", also matches.
    std::initializer_list<QStringView> words;
    // Symbols are compared exactly, case included. So "d" gives BoreColumn and "D" gives
    // OutsideColumn.
    std::initializer_list<std::pair<const char16_t*, Column>> symbols;
};

// These rules are tried only after no column name has matched. "C" and "Cr" both mean the dynamic
// load; "C0" and "Cor" mean the static one.
const SymbolRule Symbols[] = {
    {{u"", u"外形尺寸", u"尺寸", u"主要尺寸", u"基本尺寸"},
     {{u"d", BoreColumn},
      {u"D", OutsideColumn},
      {u"B", WidthColumn},
      {u"T", WidthColumn},
      {u"H", WidthColumn}}},
    {{u"", u"额定载荷", u"基本额定载荷", u"额定负荷", u"基本额定负荷"},
     {{u"C", DynamicLoadColumn},
      {u"Cr", DynamicLoadColumn},
      {u"Ca", DynamicLoadColumn},
      {u"C0", StaticLoadColumn},
      {u"C0r", StaticLoadColumn},
      {u"Cor", StaticLoadColumn},
      {u"C0a", StaticLoadColumn},
      {u"Coa", StaticLoadColumn}}},
};

// A header cell left empty, as spreadsheets leave them after the last
// column: the lines hold nothing under it.
constexpr Column Unnamed = ColumnCount;
// Columns of the client's export that the catalogue does not keep: the row
// number and how a row matched the designation searched for.
constexpr Column RowNumber = Column(ColumnCount + 1);
// Every pseudo-column is at or above ColumnCount, which is how readHeader and ListingReader::read
// tell them apart from kept columns and skip them.
constexpr Column Match = Column(ColumnCount + 2);
// A column the catalogue does not keep, such as an ERP's price or stock.
constexpr Column Ignored = Column(ColumnCount + 3);

// A header cell as its words and the symbol or name after them, with
// full-width forms as ASCII, and spaces, brackets with what they hold and
// a unit after a slash left out: "额定动载荷 Cr（kN）" is 额定动载荷 and Cr.
struct HeaderName {
    // This part ends at the first ASCII character, so "额定载荷Cr" splits after 载荷.
    QString words;  // the Chinese part, if any
    // This part holds everything from the first ASCII character on, even any non-ASCII that
    // follows. "d内径" gives empty words and the symbol "d内径".
    QString symbol; // the ASCII part after it
};

// Trace for "额定动载荷 Cr（kN）": the full-width brackets fold to ASCII and raise the depth, so "kN" is
// dropped. The space is dropped too. plain is "额定动载荷Cr", and five non-ASCII units lead it, so the
// words are 额定动载荷 and the symbol is "Cr".
HeaderName headerName(const QString& cell) {
    QString plain;
    int depth = 0;
    for (const QChar c : cell) {
        // Full-width letters, digits and brackets become ASCII here, so "Ｃｒ" matches the same
        // symbol as "Cr".
        char16_t unit = AsciiOfFullWidth(c.unicode());
        if (unit == u'【' || unit == u'〔')
            unit = u'[';
        else if (unit == u'】' || unit == u'〕')
            unit = u']';
        // Nested brackets are counted, so "(a(b)c)" drops all of its contents.
        if (unit == u'(' || unit == u'[') {
            ++depth;
        } else if (unit == u')' || unit == u']') {
            // A stray closing bracket leaves the depth at 0. Without this, the depth would go
            // negative and every later character would be dropped.
            depth = std::max(depth - 1, 0);
        } else if (depth == 0 && !QChar(unit).isSpace()) {
            plain += QChar(unit);
        }
    }
    // Only a slash after the first character cuts the unit: "重量/kg" becomes 重量. A cell that starts
    // with "/" is kept whole.
    if (const qsizetype slash = plain.indexOf(u'/'); slash > 0)
        plain.truncate(slash);
    // This counts the leading characters above 0x7F. The split falls there.
    qsizetype ascii = 0;
    while (ascii < plain.size() && plain[ascii].unicode() > 0x7F)
        ++ascii;
    return {plain.left(ascii), plain.mid(ascii)};
}

// The column a header cell names.
Column columnNamed(const HeaderName& name) {
    // With no Chinese words, the cell is compared against the English column names. A symbol such
    // as "d" fails that comparison and falls through to the symbol rules below.
    if (name.words.isEmpty()) {
        // The file's own names, in any case, "_" or not (Outside Diameter).
        const QString key = QString(name.symbol).remove(u'_').toCaseFolded();
        for (int column = 0; column < ColumnCount; ++column) {
            if (key == QString::fromLatin1(Columns[column].name).remove(u'_'))
                return Column(column);
        }
    } else {
        // Matches when the cell's words equal one of the given words exactly. A unit or symbol
        // after the words was already split off.
        const auto names = [&name](std::initializer_list<QStringView> words) {
            return std::any_of(words.begin(), words.end(),
                               [&name](QStringView w) { return name.words == w; });
        };
        // The Chinese names are tried in enum order, and the first column whose list holds the
        // words wins.
        for (int column = 0; column < ColumnCount; ++column) {
            if (names(Columns[column].chinese))
                return Column(column);
        }
        // The client's export adds these two columns. They are recognised only so that they can be
        // skipped rather than listed as ignored.
        if (names({captionOf(Protocol::RowNumber)}))
            return RowNumber;
        if (names({captionOf(Protocol::Match)}))
            return Match;
    }
    // Reached whenever no name matched, with Chinese words or without them. "尺寸 D" gives
    // OutsideColumn. "D" alone matches through the empty word.
    for (const SymbolRule& rule : Symbols) {
        if (!std::any_of(rule.words.begin(), rule.words.end(),
                         [&name](QStringView w) { return name.words == w; }))
            continue;
        for (const auto& [symbol, column] : rule.symbols) {
            if (name.symbol == QStringView(symbol))
                return column;
        }
    }
    // Anything else is let be, and readHeader lists its name in the "ignored columns" notice. That
    // includes a known word with an unknown symbol, as "尺寸 r".
    return Ignored;
}

// What a message quotes of a cell: enough to find it, and no raw control
// character.
std::string quoted(const QString& text) {
    // Every message about a cell's text goes through this, so a problem never carries the raw
    // text.
    return QuotedText(text).toStdString();
}

// The decoder is stateless and decodes the whole field in one call. Any invalid sequence sets
// hasError, and the field is then refused rather than decoded with replacement characters.
std::optional<QString> decoded(const std::string& bytes) {
    // A new decoder per call keeps one field's error from carrying into the next.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// The number a cell holds, decimal with an exponent allowed; else why not,
// as the start of a message.
template <typename Number>
std::optional<Number> parsed(const QString& text, const char** why) {
    *why = "not a number: ";
    // Any non-ASCII character fails here, full-width digits included. After this check, toLatin1
    // cannot lose characters.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    const char* begin = ascii.cbegin();
    // std::from_chars takes no leading '+', so a single one is skipped. "++1" and "+-1" keep it
    // and then fail.
    if (*begin == '+' && ascii.size() > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    Number value{};
    // For double, this accepts forms such as "1.5e3". It also accepts "inf" and "nan", which the
    // finiteness check below refuses.
    const auto [end, error] = std::from_chars(begin, ascii.cend(), value);
    // "1e400" as a double, or "99999999999" as an int, ends here with the reason "out of range: ".
    if (error == std::errc::result_out_of_range) {
        *why = "out of range: ";
        return std::nullopt;
    }
    // Trailing text fails too: "15mm" parses 15, but end stops before "mm".
    if (error != std::errc() || end != ascii.cend()) {
        // For a whole number, the text is retried as a decimal so that the message tells why it
        // failed. "1500.5" as a limiting speed gives "not a whole number: ".
        if constexpr (std::is_integral_v<Number>) {
            const char* asDecimal = nullptr;
            if (parsed<double>(text, &asDecimal))
                *why = "not a whole number: ";
        }
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<Number>) {
        // The reason stays "not a number: " for "inf" and "nan".
        if (!std::isfinite(value))
            return std::nullopt;
        // "-0" and "0" become the same value.
        if (value == 0)
            value = 0; // not -0, which one store keeps and the other not
    }
    return value;
}

// Reads one line's cells into a product, or tells what is wrong with them.
class LineCheck {
public:
    // before_ records how many problems the shared vector held when the line began. failed() then
    // counts only the problems added by this line.
    LineCheck(qint64 line, std::vector<CatalogueCsv::Problem>& problems)
        : line_(line)
        , problems_(problems)
        , before_(problems.size()) {}

    bool failed() const { return problems_.size() > before_; }

    // The problem is labelled with the column's English name, whatever the file's header called
    // it.
    void problem(Column column, std::string reason) {
        problems_.push_back({line_, Columns[column].name, std::move(reason)});
    }

    // Lengths are counted in UTF-16 code units. Brand and type take the name limit, and every
    // other text column takes the designation limit.
    void text(Column column, const QString& text) {
        const qsizetype most = column == BrandColumn || column == TypeColumn
                                   ? CatalogueCsv::MaxNameLength
                                   : CatalogueCsv::MaxDesignationLength;
        // A text that is too long is not also checked for control characters. Only one problem is
        // told per cell.
        if (text.size() > most) {
            problem(column, "longer than " + std::to_string(most) + " characters: " + quoted(text));
            return;
        }
        // Only the first control character is reported. A tab, for example, is told as "U+0009".
        const auto control = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() == 0x7F;
        });
        if (control != text.cend())
            problem(column, "control character U+"
                                + QString::number(control->unicode(), 16)
                                      .rightJustified(4, u'0')
                                      .toUpper()
                                      .toStdString()
                                + " in " + quoted(text));
    }

    // An empty cell yields nothing and adds no problem here. The required-column check in
    // ListingReader::read reports it as missing.
    std::optional<double> dimension(Column column, const QString& text) {
        if (text.isEmpty())
            return std::nullopt; // reported as missing
        const char* why = nullptr;
        const auto value = parsed<double>(text, &why);
        // Zero is refused along with negatives, because a bearing dimension of 0 has no meaning.
        if (!value)
            problem(column, why + quoted(text));
        else if (*value <= 0)
            problem(column, "a dimension must be above 0: " + quoted(text));
        else
            return value;
        return std::nullopt;
    }

    // A load rating, speed or mass: 0 when empty.
    template <typename Number>
    Number rating(Column column, const QString& text) {
        if (text.isEmpty())
            return 0;
        const char* why = nullptr;
        const auto value = parsed<Number>(text, &why);
        if (!value)
            problem(column, why + quoted(text));
        else if (*value < 0)
            problem(column, "must not be negative: " + quoted(text));
        else
            return *value;
        return 0;
    }

    // An ID, or 0 when empty.
    int id(Column column, const QString& text) {
        if (text.isEmpty())
            return 0;
        const char* why = nullptr;
        const auto value = parsed<int>(text, &why);
        if (!value)
            problem(column, why + quoted(text));
        else if (*value <= 0 || *value > CatalogueCsv::MaxId)
            problem(column, "an ID is a whole number from 1 to "
                                + std::to_string(CatalogueCsv::MaxId) + ": " + quoted(text));
        else
            return *value;
        return 0;
    }

private:
    // This is the line's number as messages tell it.
    const qint64 line_;
    std::vector<CatalogueCsv::Problem>& problems_;
    // The size of problems_ when this line began.
    const std::size_t before_;
};

// A line as the header it may be: its columns in file order, and what is
// wrong with it as a header.
struct HeaderRead {
    // The line number, used for problems when this header is refused.
    qint64 line = 0;
    // This has one entry per header cell, pseudo-columns included, and is indexed like the
    // record's fields.
    std::vector<Column> columns;
    std::vector<CatalogueCsv::Problem> problems;
    // A kept column named twice counts twice. The count weighs one candidate header against
    // another.
    int named = 0;              // the catalogue's columns it names
    // True only when the header also passed its UTF-8 and separator checks.
    bool namesRequired = false; // all of the required ones
    // Set when a header read as a single field contains ';' or a tab. This makes it a likelier
    // candidate than a line that names nothing.
    bool separatedOtherwise = false;
    std::vector<QString> ignored; // the names of columns let be
};

// Produces the result for one line taken as a header. It does not decide whether the line is the
// header; findHeader does that with namesRequired and with the weight.
HeaderRead readHeader(const Record& header) {
    HeaderRead read;
    read.line = header.line;
    const auto problem = [&](std::string reason) {
        read.problems.push_back({header.line, {}, std::move(reason)});
    };
    // A file separated by semicolons or tabs reads as one comma field per line. The header is then
    // told as using the other separator, and no column is looked for.
    if (header.fields.size() == 1) {
        for (const char separator : {';', '\t'}) {
            if (header.fields.front().find(separator) != std::string::npos) {
                problem(std::string("columns are separated by commas; this header uses ")
                        + (separator == ';' ? "semicolons" : "tabs"));
                read.separatedOtherwise = true;
                return read;
            }
        }
    }
    bool named[ColumnCount] = {};
    for (const std::string& field : header.fields) {
        // One invalid field refuses the whole line as a header. namesRequired stays false.
        const std::optional<QString> text = decoded(field);
        if (!text) {
            problem("the header is not valid UTF-8");
            return read;
        }
        const QString name = text->trimmed();
        // Trailing empty cells become Unnamed. A line may then leave those fields blank, but it
        // must not fill them.
        const Column column = name.isEmpty() ? Unnamed : columnNamed(headerName(name));
        read.columns.push_back(column);
        if (column == Ignored)
            read.ignored.push_back(name);
        // Pseudo-columns and ignored columns may repeat without being counted or told.
        if (column >= ColumnCount)
            continue;
        // A duplicate is a problem, but namesRequired can still become true. findHeader then takes
        // the line as the header and refuses the file because of this problem.
        if (named[column])
            problem("column " + quoted(name) + " named twice");
        named[column] = true;
        ++read.named;
    }
    read.namesRequired = true;
    // Every missing required column is told, not only the first.
    for (int column = 0; column < ColumnCount; ++column) {
        if (Columns[column].required && !named[column]) {
            problem("the header does not name the required column "
                    + quoted(QString::fromLatin1(Columns[column].name)));
            read.namesRequired = false;
        }
    }
    return read;
}

// An empty field counts as blank, and so does one holding only spaces and tabs.
bool blankField(const std::string& field) {
    return field.find_first_not_of(" \t") == std::string::npos;
}

// Tells of a name that differs from an earlier one only in case, which is
// surely the same brand or type mistyped.
class NameSpelling {
public:
    // The column labels the problems. brands_ and types_ each keep their own spellings.
    explicit NameSpelling(Column column)
        : column_(column) {}
    void check(const QString& name, qint64 line, LineCheck& check) {
        const QString key = name.toCaseFolded();
        const auto first = first_.constFind(key);
        if (first == first_.cend())
            first_.insert(key, {name, line});
        else if (first->first != name)
            check.problem(column_, quoted(name) + " differs from " + quoted(first->first)
                                       + " on line " + std::to_string(first->second)
                                       + " only in case");
    }

private:
    const Column column_;
    QHash<QString, std::pair<QString, qint64>> first_;
};

// A record that the reader marked with an error is never blank, so its error still gets reported.
bool blank(const Record& record) {
    return record.error.empty()
           && std::all_of(record.fields.begin(), record.fields.end(), blankField);
}

// Text is written as UTF-8 through DelimitedText's own cell writer.
void appendText(QByteArray& out, const QString& text) {
    DelimitedText::AppendCell(out, text.toUtf8(), ',');
}

// Numbers names: a name the file gives an ID keeps it; else a name the
// catalogue it replaces numbered keeps its ID, unless the file gives that
// ID to another; a new one gets the next above every ID ever given.
template <typename Entry>
class NameNumbers {
public:
    // next_ starts above both the highest ID ever given and every ID the file gives. With
    // highestEver 40 and a file that gives 55, the first new name gets 56.
    NameNumbers(const std::vector<Entry>* current, int highestEver,
                const QHash<QString, int>& given)
        : given_(given) {
        // This starts from the catalogue's highest ID, not from the IDs it still holds.
        int highest = highestEver;
        for (const int id : given) {
            givenIds_.insert(id);
            highest = std::max(highest, id);
        }
        next_ = highest + 1;
        // With no catalogue, only the file's IDs and new numbers are used.
        if (!current)
            return;
        for (const Entry& entry : *current)
            known_.insert(entry.name, entry.id);
    }
    // Each name gets one ID and one entry, however many products name it. The first call decides
    // the ID and later calls reuse it.
    int idOf(const QString& name) {
        if (const auto found = taken_.constFind(name); found != taken_.cend())
            return *found;
        // The file's own ID comes first, then the catalogue's ID.
        int id = given_.value(name);
        if (!id) {
            const auto known = known_.constFind(name);
            // A catalogue ID that the file gives to another name is not kept. If Korvin was 3 and
            // the file names Lunda 3, Korvin takes the next new number.
            id = known != known_.cend() && !givenIds_.contains(*known) ? *known : next_++;
        }
        taken_.insert(name, id);
        entries_.push_back({id, name});
        return id;
    }
    // The ID the catalogue it replaces gives `name`, or 0.
    int knownId(const QString& name) const { return known_.value(name); }
    // This sorts by ID and moves the entries out, so it must be called once, after the last idOf.
    std::vector<Entry> entries() {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return std::move(entries_);
    }

private:
    // This is held by reference, so the caller's map must outlive this object, as it does in
    // Numbered.
    const QHash<QString, int>& given_;
    QSet<int> givenIds_;
    QHash<QString, int> known_;
    QHash<QString, int> taken_;
    std::vector<Entry> entries_;
    int next_ = 1;
};

// A product as the file must list it once: its brand, and its designation
// as searches match it.
QString productKey(const QString& brand, const QString& designation) {
    // The newline keeps the brand apart from the designation. Two designations that FoldedAscii
    // folds alike count as one product of the brand.
    return brand + u'\n' + FoldedAscii(designation);
}

} // namespace

namespace {

// Tells of an ID that a file gives two brands (or types), or of a brand
// given two IDs.
class IdNaming {
public:
    // what is the word a message uses, "brand" or "type".
    explicit IdNaming(Column column, const char* what)
        : column_(column)
        , what_(what) {}
    void check(int id, const QString& name, qint64 line, LineCheck& check) {
        // A line with no ID, or with no name, cannot conflict. An empty name is already a
        // missing-column problem.
        if (id == 0 || name.isEmpty())
            return;
        if (const auto named = names_.constFind(id); named == names_.cend())
            names_.insert(id, {name, line});
        else if (named->first != name)
            check.problem(column_, "ID " + std::to_string(id) + " is " + what_ + ' '
                                       + quoted(named->first) + " on line "
                                       + std::to_string(named->second));
        // The reverse check catches one name that is given two IDs, whichever came first.
        if (const auto given = ids_.constFind(name); given == ids_.cend())
            ids_.insert(name, {id, line});
        else if (given->first != id)
            check.problem(column_, std::string(what_) + ' ' + quoted(name) + " is ID "
                                       + std::to_string(given->first) + " on line "
                                       + std::to_string(given->second));
    }

private:
    const Column column_;
    const char* const what_;
    QHash<int, std::pair<QString, qint64>> names_;
    QHash<QString, std::pair<int, qint64>> ids_;
};

// A file's products from its records, one at a time, so that a file is read
// without keeping all its lines. The header is the first of the first lines
// that names the required columns; lines above it, such as an ERP's title
// and date, are let be.
class ListingReader {
public:
    // Before the header is found, every line is offered as a header. After that, lines are read as
    // products, unless the header was refused.
    void add(const Record& record) {
        if (!header_) {
            findHeader(record);
            return;
        }
        // Once the header is bad, no later line is read, so only the header's problems are told.
        if (headerBad_ || blank(record))
            return;
        // Only accepted products count toward the limit. The problem is told once, and every later
        // line is let be.
        if (qint64(listing_.products.size()) >= CatalogueCsv::MaxProducts) {
            if (!tooMany_)
                listing_.problems.push_back(
                    {record.line,
                     {},
                     "more than " + std::to_string(CatalogueCsv::MaxProducts)
                         + " products; a catalogue holds at most that many"});
            tooMany_ = true;
            return;
        }
        read(record);
    }

    // The columns the header names, once it is found.
    std::optional<std::size_t> headerWidth() const {
        // Before the header is found this is empty, and ReadWorkbook sizes each row by its own
        // cells instead.
        return header_ ? std::optional(header_->size()) : std::nullopt;
    }

    // The listing is moved out, so this is called once, on the reader as an rvalue, after its last
    // record.
    CatalogueCsv::Listing finish() && {
        using namespace CatalogueCsv;
        // The input ended before any header was taken. With no candidate at all, no line held
        // anything but blanks.
        if (!header_) {
            if (!candidate_)
                listing_.problems.push_back(
                    {1, {}, "the file is empty; its first line names the columns"});
            else
                refuseHeader();
            return std::move(listing_);
        }
        // A refused header leaves its problems as the whole listing, with no products.
        if (headerBad_)
            return std::move(listing_);
        // An empty file is far likelier a mistake than a wish to sell nothing.
        if (listing_.problems.empty() && listing_.products.empty())
            listing_.problems.push_back({headerLine_, {}, "the file lists no products"});
        // A type the file gives no kind takes the kind its name says.
        QHash<QString, BearingKind> kinds;
        // The kind is worked out once per type and shared by all that type's products. The file's
        // kind column wins over what the type's name says.
        for (Listed& entry : listing_.products) {
            auto kind = kinds.constFind(entry.type);
            if (kind == kinds.cend()) {
                const auto stated = statedKinds_.constFind(entry.type);
                const BearingKind named = BearingKinds::FromTypeName(entry.type);
                // The notice is given once per type, and only when neither the file nor the name
                // tells the kind.
                if (stated == statedKinds_.cend() && named == BearingKind::Other)
                    listing_.notices.push_back(
                        "type " + quoted(entry.type)
                        + " is of no kind the file or its name tells; taken as "
                          "\"other\", drawn plainly");
                kind =
                    kinds.insert(entry.type, stated != statedKinds_.cend() ? stated->first : named);
            }
            entry.kind = *kind;
        }
        return std::move(listing_);
    }

private:
    // Blank lines are passed over without counting toward the lines above the header.
    void findHeader(const Record& record) {
        if (blank(record))
            return;
        // The search ends after the first HeaderLines lines. The best candidate so far, or failing
        // that this line, is refused.
        if (record.line > CatalogueCsv::HeaderLines) {
            if (!candidate_)
                candidate_ = readHeader(record);
            refuseHeader();
            // An empty header ends the search, so add stops calling findHeader. headerBad_ then
            // makes it skip every later line.
            header_.emplace();
            return;
        }
        // A line naming all the required columns is the header at once, even if another line
        // scored higher.
        HeaderRead read = readHeader(record);
        if (!read.namesRequired) {
            // The likeliest header, whose problems are told if none is found.
            const auto weight = [](const HeaderRead& r) {
                // Each column named is worth 2, and another separator is worth 1. A line naming
                // one column beats a semicolon-separated one, and on a tie the earlier line stays.
                return 2 * r.named + r.separatedOtherwise;
            };
            if (!candidate_ || weight(read) > weight(*candidate_))
                candidate_ = std::move(read);
            // Counts the non-blank lines above the header, for the notice below.
            ++linesAbove_;
            return;
        }
        headerLine_ = record.line;
        // A header with problems, such as a column named twice, refuses the whole file.
        headerBad_ = !read.problems.empty();
        listing_.problems = std::move(read.problems);
        if (linesAbove_ > 0)
            listing_.notices.push_back("the header is line " + std::to_string(headerLine_)
                                       + "; the " + std::to_string(linesAbove_) + " line"
                                       + (linesAbove_ == 1 ? "" : "s") + " above it are let be");
        if (!read.ignored.empty()) {
            std::string names;
            for (const QString& name : read.ignored)
                names += (names.empty() ? "" : ", ") + name.toStdString();
            listing_.notices.push_back("ignored columns: " + names);
        }
        // Only a file with an ID column, as the client's export has, can hold the export's note
        // lines.
        hasIds_ =
            std::find(read.columns.begin(), read.columns.end(), IdColumn) != read.columns.end();
        header_ = std::move(read.columns);
    }

    // No line among the first names the columns: the problems of the one
    // likeliest meant.
    void refuseHeader() {
        // Callers set candidate_ before calling this. Both findHeader and finish do so.
        headerBad_ = true;
        // A candidate that named some column, or used another separator, tells its own problems,
        // such as the required columns it lacks. A line that named nothing gets one general
        // message on its line.
        if (candidate_->named > 0 || candidate_->separatedOtherwise)
            listing_.problems = std::move(candidate_->problems);
        else
            listing_.problems.push_back(
                {candidate_->line,
                 {},
                 "no line of the first " + std::to_string(CatalogueCsv::HeaderLines)
                     + " names the columns brand, type, designation, bore, outside_diameter "
                       "and width, or their Chinese names"});
    }

    // Checks one line's cells and keeps the product only if this line added no problem.
    void read(const Record& record) {
        using namespace CatalogueCsv;
        const std::vector<Column>& header = *header_;
        // A line that the CSV reader could not split is told as is, and nothing else of it is
        // checked.
        if (!record.error.empty()) {
            listing_.problems.push_back({record.line, {}, record.error});
            return;
        }
        // Extra fields are accepted only if blank, as trailing commas are. Otherwise the line is
        // refused whole.
        if (record.fields.size() > header.size()
            && !std::all_of(record.fields.begin() + qsizetype(header.size()), record.fields.end(),
                            blankField)) {
            listing_.problems.push_back({record.line,
                                         {},
                                         std::to_string(record.fields.size())
                                             + " fields where the header names "
                                             + std::to_string(header.size()) + " columns"});
            return;
        }
        LineCheck check(record.line, listing_.problems);
        // A column the header does not name stays empty here, so an optional column may be absent
        // from the file.
        QString cells[ColumnCount];
        // False marks a cell whose bytes were not UTF-8. It keeps that cell from also being told
        // as missing.
        bool readable[ColumnCount];
        std::fill(std::begin(readable), std::end(readable), true);
        // A line shorter than the header leaves its last cells empty rather than failing.
        for (std::size_t i = 0; i < std::min(record.fields.size(), header.size()); ++i) {
            if (header[i] == Unnamed) {
                // This is pushed straight onto the shared problems, after check's count was taken,
                // so check.failed() still counts it.
                if (!blankField(record.fields[i]))
                    listing_.problems.push_back({record.line,
                                                 {},
                                                 "a value in column " + std::to_string(i + 1)
                                                     + ", which the header leaves without a name"});
                continue;
            }
            // Pseudo-columns and ignored columns are not decoded at all. Bad bytes in an ERP's
            // price column therefore do not fail the line.
            if (header[i] >= ColumnCount)
                continue;
            const std::optional<QString> text = decoded(record.fields[i]);
            if (!text) {
                check.problem(header[i], "invalid UTF-8");
                readable[header[i]] = false;
                continue;
            }
            cells[header[i]] = text->trimmed();
        }
        // The client's export ends a result that was cut short or found
        // nothing with a note in the designation column, of no product.
        if (hasIds_ && cells[IdColumn].isEmpty() && cells[BrandColumn].isEmpty()
            && cells[TypeColumn].isEmpty()) {
            // The line is left out with a notice and no problem, before any other check runs on
            // it.
            listing_.notices.push_back("line " + std::to_string(record.line)
                                       + ": a note of the client's export, left out: "
                                       + quoted(cells[DesignationColumn]));
            return;
        }
        // Missing required columns are told first, then the text checks.
        for (int column = 0; column < ColumnCount; ++column) {
            if (Columns[column].required && readable[column] && cells[column].isEmpty())
                check.problem(Column(column), "missing; the column is required");
        }
        for (const Column column : {BrandColumn, TypeColumn, DesignationColumn,
                                    OldDesignationColumn, BrandDesignationColumn})
            check.text(column, cells[column]);
        // The spelling check is made only for a non-empty name, because an empty one is already
        // told as missing.
        if (!cells[BrandColumn].isEmpty())
            brands_.check(cells[BrandColumn], record.line, check);
        if (!cells[TypeColumn].isEmpty())
            types_.check(cells[TypeColumn], record.line, check);

        // Designated initializers evaluate in order, so the three ID problems appear in id,
        // brand_id, type_id order.
        Listed listed{.line = record.line,
                      .id = check.id(IdColumn, cells[IdColumn]),
                      .brand = cells[BrandColumn],
                      .brandId = check.id(BrandIdColumn, cells[BrandIdColumn]),
                      .type = cells[TypeColumn],
                      .typeId = check.id(TypeIdColumn, cells[TypeIdColumn]),
                      .product = {}};
        // Product IDs must be unique within the file. The first line that gives an ID keeps it.
        if (listed.id) {
            if (const auto first = idLines_.constFind(listed.id); first != idLines_.cend())
                check.problem(IdColumn, "ID " + std::to_string(listed.id) + " is on line "
                                            + std::to_string(*first) + " already");
            else
                idLines_.insert(listed.id, record.line);
        }
        brandIds_.check(listed.brandId, listed.brand, record.line, check);
        typeIds_.check(listed.typeId, listed.type, record.line, check);
        Product& p = listed.product;
        p.designation = cells[DesignationColumn];
        p.oldDesignation = cells[OldDesignationColumn];
        p.brandDesignation = cells[BrandDesignationColumn];
        const auto bore = check.dimension(BoreColumn, cells[BoreColumn]);
        const auto outside = check.dimension(OutsideColumn, cells[OutsideColumn]);
        const auto width = check.dimension(WidthColumn, cells[WidthColumn]);
        // The order is checked only when both values parsed. A bore of 30 with an outside diameter
        // of 30 is told on the bore column.
        if (bore && outside && *bore >= *outside)
            check.problem(BoreColumn, "the bore " + cells[BoreColumn].toStdString()
                                          + " is not below the outside diameter "
                                          + cells[OutsideColumn].toStdString());
        // A missing dimension becomes 0 here, but the line has already failed and is not kept.
        p.d = bore.value_or(0);
        p.D = outside.value_or(0);
        p.B = width.value_or(0);
        p.dynamicLoad = check.rating<double>(DynamicLoadColumn, cells[DynamicLoadColumn]);
        p.staticLoad = check.rating<double>(StaticLoadColumn, cells[StaticLoadColumn]);
        // The limiting speed is the one whole-number rating. "1500.0" is refused.
        p.limitingSpeed = check.rating<int>(LimitingSpeedColumn, cells[LimitingSpeedColumn]);
        p.mass = check.rating<double>(MassColumn, cells[MassColumn]);
        if (!cells[KindColumn].isEmpty()) {
            const std::optional<BearingKind> kind = BearingKinds::FromKeyword(cells[KindColumn]);
            // An unknown keyword is told, and the type's kind is left to its name or to other
            // lines.
            if (!kind) {
                check.problem(KindColumn, "not a kind of bearing: " + quoted(cells[KindColumn])
                                              + "; docs/deploy.md lists the kinds");
            } else if (!listed.type.isEmpty()) {
                const auto stated = statedKinds_.constFind(listed.type);
                if (stated == statedKinds_.cend())
                    statedKinds_.insert(listed.type, {*kind, record.line});
                else if (stated->first != *kind)
                    check.problem(KindColumn, "type " + quoted(listed.type) + " is "
                                                  + quoted(BearingKinds::Keyword(stated->first))
                                                  + " on line " + std::to_string(stated->second)
                                                  + ", not " + quoted(cells[KindColumn]));
            }
        }

        // Duplicates are found by brand and folded designation, so a designation repeated in
        // another casing or form is still caught.
        if (!listed.brand.isEmpty() && !p.designation.isEmpty()) {
            const QString key = productKey(listed.brand, p.designation);
            if (const auto first = listedOn_.constFind(key); first != listedOn_.cend())
                check.problem(DesignationColumn, "brand " + quoted(listed.brand) + " lists "
                                                     + quoted(p.designation) + " already on line "
                                                     + std::to_string(*first));
            else
                listedOn_.insert(key, record.line);
        }
        // Any problem that this line added drops it. Later lines are still read.
        if (!check.failed())
            listing_.products.push_back(std::move(listed));
    }

    CatalogueCsv::Listing listing_;
    // Empty until a header is taken or the search has ended.
    std::optional<std::vector<Column>> header_;
    std::optional<HeaderRead> candidate_; // while no header is found
    qint64 linesAbove_ = 0;               // the header, not blank
    bool headerBad_ = false;
    qint64 headerLine_ = 0;
    bool hasIds_ = false;
    bool tooMany_ = false;
    // The line that first listed each product key.
    QHash<QString, qint64> listedOn_; // brand and folded designation
    // The line that first gave each product ID.
    QHash<int, qint64> idLines_;
    NameSpelling brands_{BrandColumn};
    NameSpelling types_{TypeColumn};
    IdNaming brandIds_{BrandIdColumn, "brand"};
    IdNaming typeIds_{TypeIdColumn, "type"};
    // The kind each type is said to be of, and the line that says so first.
    QHash<QString, std::pair<BearingKind, qint64>> statedKinds_;
};

} // namespace

// Non-UTF-8 input is first converted from whatever encoding DecodeText detects. Bytes that do not
// decode become problems of their lines.
CatalogueCsv::Listing CatalogueCsv::Read(std::string_view file) {
    // A spreadsheet program's own encoding is read as it is, and said; bytes
    // that are not text in it are problems of their lines, told by where
    // they stand.
    std::string converted;
    QString encoding = QStringLiteral("UTF-8");
    std::vector<Problem> malformed;
    // Valid UTF-8 is read as is, and its encoding stays "UTF-8".
    if (!QByteArrayView(file.data(), qsizetype(file.size())).isValidUtf8()) {
        const Spreadsheet::DecodedText decoded =
            Spreadsheet::DecodeText(QByteArrayView(file.data(), qsizetype(file.size())));
        encoding = Spreadsheet::EncodingName(decoded.encoding);
        for (const Spreadsheet::Malformed& bytes : decoded.malformed)
            malformed.push_back({bytes.line,
                                 {},
                                 "not " + encoding.toStdString() + " text from byte "
                                     + std::to_string(bytes.offset) + " of the file"});
        // file now views this local string, which lives until the function returns.
        converted = decoded.text.toStdString();
        file = converted;
    }
    // A UTF-8 byte-order mark is dropped, so it does not become part of the first header cell.
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    DelimitedText::Reader<char> records(file, ',');
    ListingReader reader;
    // One record is reused for every line.
    for (Record record; records.Next(record);)
        reader.add(record);
    Listing listing = std::move(reader).finish();
    listing.encoding = encoding;
    // The decoding problems are merged by line. stable_sort keeps each line's own order, with
    // decoding problems after the reader's for the same line.
    if (!malformed.empty()) {
        listing.problems.insert(listing.problems.end(), malformed.begin(), malformed.end());
        std::stable_sort(listing.problems.begin(), listing.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }
    return listing;
}

// Reads the first sheet through the same ListingReader, building each row as a record of text
// fields.
CatalogueCsv::Listing CatalogueCsv::ReadWorkbook(const QString& path,
                                                 const Spreadsheet::ReadLimits& limits) {
    ListingReader reader;
    Record record;
    Spreadsheet::ReadFirstSheet(
        path, limits, [&](qint64 row, const std::vector<Spreadsheet::Cell>& cells) {
            // Rows are counted from 0, and lines from 1, as in a CSV file.
            record.line = row + 1;
            // The record is reused, so the previous row's error must not carry over.
            record.error.clear();
            // A row is as wide as the header, once it is found; before, as
            // wide as its cells, as many as a header may name.
            const std::size_t columns = reader.headerWidth().value_or(
                std::min(std::size_t(cells.back().column) + 1, DelimitedText::Limits().maxFields));
            record.fields.assign(columns, {});
            for (const Spreadsheet::Cell& cell : cells) {
                // Once the header is known, a cell beyond its width marks the row with an error.
                // read then reports it and refuses the row.
                if (std::size_t(cell.column) < columns)
                    record.fields[std::size_t(cell.column)] = cell.text.toStdString();
                else if (record.error.empty() && reader.headerWidth())
                    record.error = "a value in column " + std::to_string(cell.column + 1)
                                   + ", which the header leaves without a name";
            }
            reader.add(record);
        });
    return std::move(reader).finish();
}

// Gives every listed product, brand and type an ID, preferring the file's own IDs, then the
// replaced catalogue's IDs, then new numbers. Conflicts are collected in numbering.problems, but
// numbering still goes on for every entry.
CatalogueCsv::Numbering CatalogueCsv::Numbered(const std::vector<Listed>& listed,
                                               const std::optional<CatalogueContents>& current) {
    // Without a catalogue, the highest IDs are value-initialised Ids.
    const CatalogueContents::Ids highest =
        current ? current->HighestIdsEver() : CatalogueContents::Ids{};
    QHash<QString, int> givenBrands;
    QHash<QString, int> givenTypes;
    QSet<int> givenProducts;
    // These hold the IDs the file gives. NameNumbers and the product numbering avoid handing them
    // to anything else.
    for (const Listed& entry : listed) {
        if (entry.brandId)
            givenBrands.insert(entry.brand, entry.brandId);
        if (entry.typeId)
            givenTypes.insert(entry.type, entry.typeId);
        if (entry.id)
            givenProducts.insert(entry.id);
    }
    NameNumbers<Brand> brands(current ? &current->brands : nullptr, highest.brand, givenBrands);
    NameNumbers<ProductType> types(current ? &current->types : nullptr, highest.type, givenTypes);
    QHash<QString, int> knownProducts;
    // New product IDs start above both the catalogue's highest ever and every ID in the file. With
    // highest 100 and a file that gives 120, new products get 121, 122 and so on.
    int nextProduct = highest.product + 1;
    for (const int id : givenProducts)
        nextProduct = std::max(nextProduct, id + 1);
    if (current) {
        // Catalogue products are keyed the same way as listed ones, by brand name and folded
        // designation, so the same product is found across the two.
        const QHash<int, QString> brandNames = NamesById(current->brands);
        for (const Product& product : current->products) {
            knownProducts.insert(productKey(brandNames.value(product.brandId), product.designation),
                                 product.id);
        }
    }

    Numbering numbering;
    // The key includes the "brand " or "type " prefix, so a brand and a type with the same name
    // are told apart. Product conflicts are told on each line.
    QSet<QString> toldNames; // a brand's or type's conflict is told once
    // An ID the file gives what the catalogue it replaces knows by another
    // would give links to the one the other's: only a new store takes it.
    const auto conflict = [&](const Listed& entry, const char* column, const std::string& what,
                              int known, int given) {
        // A conflict needs both a catalogue ID and a file ID, and they must differ. If Korvin is
        // brand 3 in the catalogue and the file gives it 5, the problem is "brand "Korvin" is ID 3
        // in the catalogue, not 5".
        if (!known || !given || known == given)
            return;
        if (std::string_view(column) != "id") {
            const QString name = QString::fromStdString(what);
            if (toldNames.contains(name))
                return;
            toldNames.insert(name);
        }
        numbering.problems.push_back({entry.line, column,
                                      what + " is ID " + std::to_string(known)
                                          + " in the catalogue, not " + std::to_string(given)
                                          + "; an export restores its IDs into a new store"});
    };
    CatalogueContents& contents = numbering.contents;
    // One product is made for each listed entry.
    contents.products.reserve(listed.size());
    for (const Listed& entry : listed) {
        const QString key = productKey(entry.brand, entry.product.designation);
        conflict(entry, "brand_id", "brand " + quoted(entry.brand), brands.knownId(entry.brand),
                 entry.brandId);
        conflict(entry, "type_id", "type " + quoted(entry.type), types.knownId(entry.type),
                 entry.typeId);
        const int known = knownProducts.value(key);
        conflict(entry, "id", quoted(entry.brand) + ' ' + quoted(entry.product.designation), known,
                 entry.id);
        Product& product = contents.products.emplace_back(entry.product);
        // idOf is called in file order, so a brand first seen on an earlier line takes a lower new
        // number.
        product.brandId = brands.idOf(entry.brand);
        product.typeId = types.idOf(entry.type);
        // The file's ID comes first. Next is the catalogue's ID for the same brand and
        // designation, unless the file gives that ID to another product. Otherwise a new number is
        // used.
        product.id = entry.id                                  ? entry.id
                     : known && !givenProducts.contains(known) ? known
                                                               : nextProduct++;
    }
    // Products are kept in ID order, and the brands and types come out sorted in the same way.
    std::sort(contents.products.begin(), contents.products.end(),
              [](const Product& a, const Product& b) { return a.id < b.id; });
    // Every idOf call has been made by now, so entries() is complete.
    contents.brands = brands.entries();
    contents.types = types.entries();
    // ListingReader::finish gave all products of a type the same kind, so the last entry per type
    // agrees with the others.
    QHash<QString, BearingKind> kinds;
    for (const Listed& entry : listed)
        kinds.insert(entry.type, entry.kind);
    for (ProductType& type : contents.types)
        type.kind = kinds.value(type.name, BearingKind::Other);
    return numbering;
}

// Writes one header row of the English column names, then one row per product, all in Column
// order. Read maps each name back to its column.
QByteArray CatalogueCsv::Write(const CatalogueContents& contents) {
    const QHash<int, QString> brandNames = NamesById(contents.brands);
    const QHash<int, QString> typeNames = NamesById(contents.types);
    QHash<int, QString> typeKinds;
    for (const ProductType& type : contents.types)
        typeKinds.insert(type.id, BearingKinds::Keyword(type.kind));

    QByteArray out;
    // A rough guess of 100 bytes per product plus the header, to limit reallocation.
    out.reserve(qsizetype(contents.products.size()) * 100 + 200);
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            out += ',';
        out += Columns[column].name;
    }
    // Lines end in CRLF.
    out += "\r\n";
    for (const Product& p : contents.products) {
        const QString typeName = typeNames.value(p.typeId);
        // A brand ID with no brand yields an empty name.
        appendText(out, brandNames.value(p.brandId));
        for (const QString* text :
             {&typeName, &p.designation, &p.oldDesignation, &p.brandDesignation}) {
            out += ',';
            appendText(out, *text);
        }
        // The five decimal columns follow the texts, in the order of the enum, from bore to static
        // load.
        for (const double value : {p.d, p.D, p.B, p.dynamicLoad, p.staticLoad}) {
            out += ',';
            AppendNumber(out, value);
        }
        out += ',';
        AppendNumber(out, p.limitingSpeed);
        out += ',';
        AppendNumber(out, p.mass);
        out += ',';
        // A product whose type ID has no type is written with the keyword for "other".
        out += typeKinds.value(p.typeId, BearingKinds::Keyword(BearingKind::Other)).toLatin1();
        // The IDs close the row, in the order id, brand_id, type_id.
        for (const int id : {p.id, p.brandId, p.typeId}) {
            out += ',';
            AppendNumber(out, id);
        }
        out += "\r\n";
    }
    return out;
}
