#include "CatalogueCsv.h"

#include "CsvReader.h"
#include "model/AsciiFold.h"
#include "model/NumberText.h"
#include "spreadsheet/TextFile.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

// With the pseudo-columns after ColumnCount (Unnamed, RowNumber, ...).
enum Column : int {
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
    ColumnCount
};

struct ColumnRule {
    const char* name;
    bool required;
    // The column's names in Chinese, as the client's grid, its export and
    // traders' spreadsheets head it; compared with spaces left out, ASCII
    // case ignored and full-width brackets as ASCII ones.
    std::initializer_list<const char16_t*> chinese;
};

const ColumnRule Columns[ColumnCount] = {
    {"brand", true, {u"品牌"}},
    {"type", true, {u"类型", u"轴承类型"}},
    {"designation", true, {u"型号", u"新型号", u"规格型号"}},
    {"old_designation", false, {u"旧型号"}},
    {"brand_designation", false, {u"品牌型号"}},
    {"bore", true, {u"内径", u"内径d", u"内径d(mm)", u"内径(mm)"}},
    {"outside_diameter", true, {u"外径", u"外径D", u"外径D(mm)", u"外径(mm)"}},
    {"width", true, {u"宽度", u"宽度B", u"宽度B(mm)", u"宽度(mm)", u"厚度", u"厚度(mm)"}},
    {"dynamic_load", false, {u"额定动载荷", u"基本额定动载荷", u"C", u"C(kN)", u"Cr(kN)"}},
    {"static_load", false, {u"额定静载荷", u"基本额定静载荷", u"C0", u"C0(kN)", u"C0r(kN)"}},
    {"limiting_speed", false, {u"极限转速", u"极限转速(r/min)"}},
    {"mass", false, {u"重量", u"重量(kg)", u"质量", u"质量(kg)"}},
    {"kind", false, {u"种类"}},
};

// Columns of the client's export that the catalogue does not keep: the row
// number, the product ID, which the store gives, and how a row matched the
// designation searched for.
const char16_t* const RowNumberHeader = u"序号";
const char16_t* const ProductIdHeader = u"产品编号";
const char16_t* const MatchHeader = u"匹配";

// A header cell as compared with the columns' names.
QString headerKey(const QString& cell) {
    QString key;
    for (const QChar c : cell) {
        if (c.isSpace())
            continue;
        key += c == u'（' ? QChar(u'(') : c == u'）' ? QChar(u')') : c;
    }
    return key.toCaseFolded();
}

// What a message quotes of a cell: enough to find it.
std::string quoted(const QString& text) {
    constexpr qsizetype Shown = 40;
    return '"' + (text.size() > Shown ? text.left(Shown) + u'…' : text).toStdString() + '"';
}

std::optional<QString> decoded(const std::string& bytes) {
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
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    const char* begin = ascii.cbegin();
    if (*begin == '+' && ascii.size() > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    Number value{};
    const auto [end, error] = std::from_chars(begin, ascii.cend(), value);
    if (error == std::errc::result_out_of_range) {
        *why = "out of range: ";
        return std::nullopt;
    }
    if (error != std::errc() || end != ascii.cend()) {
        if constexpr (std::is_integral_v<Number>) {
            const char* asDecimal = nullptr;
            if (parsed<double>(text, &asDecimal))
                *why = "not a whole number: ";
        }
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return std::nullopt;
        if (value == 0)
            value = 0; // not -0, which one store keeps and the other not
    }
    return value;
}

// Reads one line's cells into a product, or tells what is wrong with them.
class LineCheck {
public:
    LineCheck(qint64 line, std::vector<CatalogueCsv::Problem>& problems)
        : line_(line)
        , problems_(problems)
        , before_(problems.size()) {}

    bool failed() const { return problems_.size() > before_; }

    void problem(Column column, std::string reason) {
        problems_.push_back({line_, Columns[column].name, std::move(reason)});
    }

    void text(Column column, const QString& text) {
        const qsizetype most = column == BrandColumn || column == TypeColumn
                                   ? CatalogueCsv::MaxNameLength
                                   : CatalogueCsv::MaxDesignationLength;
        if (text.size() > most) {
            problem(column, "longer than " + std::to_string(most) + " characters: " + quoted(text));
            return;
        }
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

    std::optional<double> dimension(Column column, const QString& text) {
        if (text.isEmpty())
            return std::nullopt; // reported as missing
        const char* why = nullptr;
        const auto value = parsed<double>(text, &why);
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

private:
    const qint64 line_;
    std::vector<CatalogueCsv::Problem>& problems_;
    const std::size_t before_;
};

// A header cell left empty, as spreadsheets leave them after the last
// column: the lines hold nothing under it.
constexpr Column Unnamed = ColumnCount;
// Columns of the client's export that the catalogue does not keep.
constexpr Column RowNumber = Column(ColumnCount + 1);
constexpr Column ProductId = Column(ColumnCount + 2);
constexpr Column Match = Column(ColumnCount + 3);

// The header's columns in file order; problems when it is no header.
std::vector<Column> readHeader(const CsvReader::Record& header,
                               std::vector<CatalogueCsv::Problem>& problems) {
    const auto problem = [&](std::string reason) {
        problems.push_back({header.line, {}, std::move(reason)});
    };
    if (header.fields.size() == 1) {
        for (const char separator : {';', '\t'}) {
            if (header.fields.front().find(separator) != std::string::npos) {
                problem(std::string("columns are separated by commas; this header uses ")
                        + (separator == ';' ? "semicolons" : "tabs"));
                return {};
            }
        }
    }
    std::vector<Column> columns;
    bool named[ColumnCount] = {};
    for (const std::string& field : header.fields) {
        const std::optional<QString> text = decoded(field);
        if (!text) {
            problem("the header is not valid UTF-8");
            return {};
        }
        const QString name = text->trimmed();
        const QString key = headerKey(name);
        if (name.isEmpty()) {
            columns.push_back(Unnamed);
            continue;
        }
        if (key == headerKey(QString::fromUtf16(RowNumberHeader))) {
            columns.push_back(RowNumber);
            continue;
        }
        if (key == headerKey(QString::fromUtf16(ProductIdHeader))) {
            columns.push_back(ProductId);
            continue;
        }
        if (key == headerKey(QString::fromUtf16(MatchHeader))) {
            columns.push_back(Match);
            continue;
        }
        const auto rule =
            std::find_if(std::begin(Columns), std::end(Columns), [&key](const ColumnRule& r) {
                return key == QLatin1StringView(r.name)
                       || std::any_of(r.chinese.begin(), r.chinese.end(),
                                      [&key](const char16_t* n) {
                                          return key == headerKey(QString::fromUtf16(n));
                                      });
            });
        if (rule == std::end(Columns)) {
            problem("unknown column " + quoted(name));
            continue;
        }
        const auto column = Column(rule - std::begin(Columns));
        if (named[column])
            problem("column " + quoted(name) + " named twice");
        named[column] = true;
        columns.push_back(column);
    }
    for (int column = 0; column < ColumnCount; ++column) {
        if (Columns[column].required && !named[column])
            problem("the header does not name the required column "
                    + quoted(QString::fromLatin1(Columns[column].name)));
    }
    return columns;
}

bool blankField(const std::string& field) {
    return field.find_first_not_of(" \t") == std::string::npos;
}

// Tells of a name that differs from an earlier one only in case, which is
// surely the same brand or type mistyped.
class NameSpelling {
public:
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

bool blank(const CsvReader::Record& record) {
    return record.error.empty()
           && std::all_of(record.fields.begin(), record.fields.end(), blankField);
}

void appendText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n')
        && !utf8.contains('\r')) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Numbers names: a name the catalogue it replaces numbered keeps its ID, a
// new one gets the next above every ID ever given.
template <typename Entry>
class NameNumbers {
public:
    NameNumbers(const std::vector<Entry>* current, int highestEver)
        : next_(highestEver + 1) {
        if (!current)
            return;
        for (const Entry& entry : *current)
            known_.insert(entry.name, entry.id);
    }
    int idOf(const QString& name) {
        if (const auto found = taken_.constFind(name); found != taken_.cend())
            return *found;
        const auto known = known_.constFind(name);
        const int id = known != known_.cend() ? *known : next_++;
        taken_.insert(name, id);
        entries_.push_back({id, name});
        return id;
    }
    std::vector<Entry> entries() {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return std::move(entries_);
    }

private:
    QHash<QString, int> known_;
    QHash<QString, int> taken_;
    std::vector<Entry> entries_;
    int next_;
};

// A product as the file must list it once: its brand, and its designation
// as searches match it.
QString productKey(const QString& brand, const QString& designation) {
    return brand + u'\n' + FoldedAscii(designation);
}

} // namespace

namespace {

// A file's products from its records, one at a time, the first naming the
// columns, so that a file is read without keeping all its lines.
class ListingReader {
public:
    void add(const CsvReader::Record& record) {
        if (!header_) {
            header_ = readHeader(record, listing_.problems);
            headerBad_ = !listing_.problems.empty();
            headerLine_ = record.line;
            productId_ = std::find(header_->begin(), header_->end(), ProductId);
            return;
        }
        if (headerBad_ || blank(record))
            return;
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

    CatalogueCsv::Listing finish() && {
        using namespace CatalogueCsv;
        if (!header_) {
            listing_.problems.push_back(
                {1, {}, "the file is empty; its first line names the columns"});
            return std::move(listing_);
        }
        if (headerBad_)
            return std::move(listing_);
        // An empty file is far likelier a mistake than a wish to sell nothing.
        if (listing_.problems.empty() && listing_.products.empty())
            listing_.problems.push_back({headerLine_, {}, "the file lists no products"});
        // A type the file gives no kind takes the kind its name says.
        QHash<QString, BearingKind> kinds;
        for (Listed& entry : listing_.products) {
            auto kind = kinds.constFind(entry.type);
            if (kind == kinds.cend()) {
                const auto stated = statedKinds_.constFind(entry.type);
                const BearingKind named = BearingKinds::FromTypeName(entry.type);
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
    void read(const CsvReader::Record& record) {
        using namespace CatalogueCsv;
        const std::vector<Column>& header = *header_;
        const auto productId = productId_;
        if (!record.error.empty()) {
            listing_.problems.push_back({record.line, {}, record.error});
            return;
        }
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
        QString cells[ColumnCount];
        bool readable[ColumnCount];
        std::fill(std::begin(readable), std::end(readable), true);
        for (std::size_t i = 0; i < std::min(record.fields.size(), header.size()); ++i) {
            if (header[i] == RowNumber || header[i] == ProductId || header[i] == Match)
                continue;
            if (header[i] == Unnamed) {
                if (!blankField(record.fields[i]))
                    listing_.problems.push_back({record.line,
                                                 {},
                                                 "a value in column " + std::to_string(i + 1)
                                                     + ", which the header leaves without a name"});
                continue;
            }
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
        const std::size_t idAt = std::size_t(productId - header.begin());
        if (productId != header.end()
            && (idAt >= record.fields.size() || blankField(record.fields[idAt]))
            && cells[BrandColumn].isEmpty() && cells[TypeColumn].isEmpty()) {
            listing_.notices.push_back("line " + std::to_string(record.line)
                                       + ": a note of the client's export, left out: "
                                       + quoted(cells[DesignationColumn]));
            return;
        }
        for (int column = 0; column < ColumnCount; ++column) {
            if (Columns[column].required && readable[column] && cells[column].isEmpty())
                check.problem(Column(column), "missing; the column is required");
        }
        for (const Column column : {BrandColumn, TypeColumn, DesignationColumn,
                                    OldDesignationColumn, BrandDesignationColumn})
            check.text(column, cells[column]);
        if (!cells[BrandColumn].isEmpty())
            brands_.check(cells[BrandColumn], record.line, check);
        if (!cells[TypeColumn].isEmpty())
            types_.check(cells[TypeColumn], record.line, check);

        Listed listed{.brand = cells[BrandColumn], .type = cells[TypeColumn], .product = {}};
        Product& p = listed.product;
        p.designation = cells[DesignationColumn];
        p.oldDesignation = cells[OldDesignationColumn];
        p.brandDesignation = cells[BrandDesignationColumn];
        const auto bore = check.dimension(BoreColumn, cells[BoreColumn]);
        const auto outside = check.dimension(OutsideColumn, cells[OutsideColumn]);
        const auto width = check.dimension(WidthColumn, cells[WidthColumn]);
        if (bore && outside && *bore >= *outside)
            check.problem(BoreColumn, "the bore " + cells[BoreColumn].toStdString()
                                          + " is not below the outside diameter "
                                          + cells[OutsideColumn].toStdString());
        p.d = bore.value_or(0);
        p.D = outside.value_or(0);
        p.B = width.value_or(0);
        p.dynamicLoad = check.rating<double>(DynamicLoadColumn, cells[DynamicLoadColumn]);
        p.staticLoad = check.rating<double>(StaticLoadColumn, cells[StaticLoadColumn]);
        p.limitingSpeed = check.rating<int>(LimitingSpeedColumn, cells[LimitingSpeedColumn]);
        p.mass = check.rating<double>(MassColumn, cells[MassColumn]);
        if (!cells[KindColumn].isEmpty()) {
            const std::optional<BearingKind> kind = BearingKinds::FromKeyword(cells[KindColumn]);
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

        if (!listed.brand.isEmpty() && !p.designation.isEmpty()) {
            const QString key = productKey(listed.brand, p.designation);
            if (const auto first = listedOn_.constFind(key); first != listedOn_.cend())
                check.problem(DesignationColumn, "brand " + quoted(listed.brand) + " lists "
                                                     + quoted(p.designation) + " already on line "
                                                     + std::to_string(*first));
            else
                listedOn_.insert(key, record.line);
        }
        if (!check.failed())
            listing_.products.push_back(std::move(listed));
    }

    CatalogueCsv::Listing listing_;
    std::optional<std::vector<Column>> header_;
    bool headerBad_ = false;
    qint64 headerLine_ = 0;
    std::vector<Column>::const_iterator productId_;
    bool tooMany_ = false;
    QHash<QString, qint64> listedOn_; // brand and folded designation
    NameSpelling brands_{BrandColumn};
    NameSpelling types_{TypeColumn};
    // The kind each type is said to be of, and the line that says so first.
    QHash<QString, std::pair<BearingKind, qint64>> statedKinds_;
};

} // namespace

CatalogueCsv::Listing CatalogueCsv::Read(std::string_view file) {
    // A spreadsheet program's own encoding is read as it is, and said; bytes
    // that are not text in it are problems of their lines, told by where
    // they stand.
    std::string converted;
    QString encoding = QStringLiteral("UTF-8");
    std::vector<Problem> malformed;
    if (!QByteArrayView(file.data(), qsizetype(file.size())).isValidUtf8()) {
        const Spreadsheet::DecodedText decoded =
            Spreadsheet::DecodeText(QByteArrayView(file.data(), qsizetype(file.size())));
        encoding = Spreadsheet::EncodingName(decoded.encoding);
        for (const Spreadsheet::Malformed& bytes : decoded.malformed)
            malformed.push_back({bytes.line,
                                 {},
                                 "not " + encoding.toStdString() + " text from byte "
                                     + std::to_string(bytes.offset) + " of the file"});
        converted = decoded.text.toStdString();
        file = converted;
    }
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    CsvReader records(file);
    ListingReader reader;
    for (CsvReader::Record record; records.Next(record);)
        reader.add(record);
    Listing listing = std::move(reader).finish();
    listing.encoding = encoding;
    if (!malformed.empty()) {
        listing.problems.insert(listing.problems.end(), malformed.begin(), malformed.end());
        std::stable_sort(listing.problems.begin(), listing.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }
    return listing;
}

CatalogueCsv::Listing CatalogueCsv::ReadWorkbook(const QString& path,
                                                 const Spreadsheet::ReadLimits& limits) {
    ListingReader reader;
    std::size_t columns = 0; // the header's
    CsvReader::Record record;
    Spreadsheet::ReadFirstSheet(
        path, limits, [&](qint64 row, const std::vector<Spreadsheet::Cell>& cells) {
            record.line = row + 1;
            record.error.clear();
            if (columns == 0)
                columns = std::size_t(cells.back().column) + 1;
            record.fields.assign(columns, {});
            for (const Spreadsheet::Cell& cell : cells) {
                if (std::size_t(cell.column) < columns)
                    record.fields[std::size_t(cell.column)] = cell.text.toStdString();
                else if (record.error.empty())
                    record.error = "a value in column " + std::to_string(cell.column + 1)
                                   + ", which the header leaves without a name";
            }
            reader.add(record);
        });
    return std::move(reader).finish();
}

CatalogueContents CatalogueCsv::Numbered(const std::vector<Listed>& listed,
                                         const std::optional<CatalogueContents>& current) {
    const CatalogueContents::Ids highest =
        current ? current->HighestIdsEver() : CatalogueContents::Ids{};
    NameNumbers<Brand> brands(current ? &current->brands : nullptr, highest.brand);
    NameNumbers<ProductType> types(current ? &current->types : nullptr, highest.type);
    QHash<QString, int> knownProducts;
    int nextProduct = highest.product + 1;
    if (current) {
        const QHash<int, QString> brandNames = NamesById(current->brands);
        for (const Product& product : current->products) {
            knownProducts.insert(productKey(brandNames.value(product.brandId), product.designation),
                                 product.id);
        }
    }

    CatalogueContents contents;
    contents.products.reserve(listed.size());
    for (const Listed& entry : listed) {
        Product& product = contents.products.emplace_back(entry.product);
        product.brandId = brands.idOf(entry.brand);
        product.typeId = types.idOf(entry.type);
        product.id = knownProducts.value(productKey(entry.brand, product.designation), 0);
        if (!product.id)
            product.id = nextProduct++;
    }
    std::sort(contents.products.begin(), contents.products.end(),
              [](const Product& a, const Product& b) { return a.id < b.id; });
    contents.brands = brands.entries();
    contents.types = types.entries();
    QHash<QString, BearingKind> kinds;
    for (const Listed& entry : listed)
        kinds.insert(entry.type, entry.kind);
    for (ProductType& type : contents.types)
        type.kind = kinds.value(type.name, BearingKind::Other);
    return contents;
}

QByteArray CatalogueCsv::Write(const CatalogueContents& contents) {
    const QHash<int, QString> brandNames = NamesById(contents.brands);
    const QHash<int, QString> typeNames = NamesById(contents.types);
    QHash<int, QString> typeKinds;
    for (const ProductType& type : contents.types)
        typeKinds.insert(type.id, BearingKinds::Keyword(type.kind));

    QByteArray out;
    out.reserve(qsizetype(contents.products.size()) * 100 + 200);
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            out += ',';
        out += Columns[column].name;
    }
    out += "\r\n";
    for (const Product& p : contents.products) {
        const QString typeName = typeNames.value(p.typeId);
        appendText(out, brandNames.value(p.brandId));
        for (const QString* text :
             {&typeName, &p.designation, &p.oldDesignation, &p.brandDesignation}) {
            out += ',';
            appendText(out, *text);
        }
        for (const double value : {p.d, p.D, p.B, p.dynamicLoad, p.staticLoad}) {
            out += ',';
            AppendNumber(out, value);
        }
        out += ',';
        AppendNumber(out, p.limitingSpeed);
        out += ',';
        AppendNumber(out, p.mass);
        out += ',';
        out += typeKinds.value(p.typeId, BearingKinds::Keyword(BearingKind::Other)).toLatin1();
        out += "\r\n";
    }
    return out;
}
