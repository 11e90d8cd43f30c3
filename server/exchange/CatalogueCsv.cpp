#include "CatalogueCsv.h"

#include "CsvReader.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

enum Column {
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
    ColumnCount
};

struct ColumnRule {
    const char* name;
    bool required;
};

const ColumnRule Columns[ColumnCount] = {
    {"brand", true},
    {"type", true},
    {"designation", true},
    {"old_designation", false},
    {"brand_designation", false},
    {"bore", true},
    {"outside_diameter", true},
    {"width", true},
    {"dynamic_load", false},
    {"static_load", false},
    {"limiting_speed", false},
    {"mass", false},
};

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

// A designation as searches compare it: ASCII letters in lower case.
QString folded(QString text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

template <typename Number>
std::optional<Number> parsed(const QString& text) {
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    Number value{};
    const auto [end, error] = std::from_chars(ascii.cbegin(), ascii.cend(), value);
    if (error != std::errc() || end != ascii.cend())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return std::nullopt;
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

    std::optional<double> dimension(Column column, const QString& text) {
        if (text.isEmpty())
            return std::nullopt; // reported as missing
        const auto value = parsed<double>(text);
        if (!value)
            problem(column, "not a number: " + quoted(text));
        else if (*value <= 0)
            problem(column, "a dimension must be above 0: " + quoted(text));
        else
            return value;
        return std::nullopt;
    }

    double rating(Column column, const QString& text) {
        if (text.isEmpty())
            return 0;
        const auto value = parsed<double>(text);
        if (!value)
            problem(column, "not a number: " + quoted(text));
        else if (*value < 0)
            problem(column, "must not be negative: " + quoted(text));
        else
            return *value;
        return 0;
    }

    int speed(const QString& text) {
        if (text.isEmpty())
            return 0;
        const auto value = parsed<int>(text);
        if (!value)
            problem(LimitingSpeedColumn,
                    (parsed<double>(text) ? "not a whole number: " : "not a number: ")
                        + quoted(text));
        else if (*value < 0)
            problem(LimitingSpeedColumn, "must not be negative: " + quoted(text));
        else
            return *value;
        return 0;
    }

private:
    const qint64 line_;
    std::vector<CatalogueCsv::Problem>& problems_;
    const std::size_t before_;
};

// The header's columns in file order; problems when it is no header.
std::vector<Column> readHeader(const CsvReader::Record& header,
                               std::vector<CatalogueCsv::Problem>& problems) {
    std::vector<Column> columns;
    bool named[ColumnCount] = {};
    for (const std::string& field : header.fields) {
        const QString name = decoded(field).value_or(QString()).trimmed().toLower();
        const auto rule =
            std::find_if(std::begin(Columns), std::end(Columns), [&name](const ColumnRule& r) {
                return name == QLatin1StringView(r.name);
            });
        if (rule == std::end(Columns)) {
            problems.push_back({header.line, {}, "unknown column " + quoted(name)});
            continue;
        }
        const auto column = Column(rule - std::begin(Columns));
        if (named[column])
            problems.push_back({header.line, {}, "column " + quoted(name) + " named twice"});
        named[column] = true;
        columns.push_back(column);
    }
    for (int column = 0; column < ColumnCount; ++column) {
        if (Columns[column].required && !named[column])
            problems.push_back({header.line,
                                {},
                                "the header does not name the required column "
                                    + quoted(QString::fromLatin1(Columns[column].name))});
    }
    return columns;
}

bool blank(const CsvReader::Record& record) {
    return record.error.empty()
           && std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& f) {
                  return f.find_first_not_of(" \t") == std::string::npos;
              });
}

template <typename Number>
void appendNumber(QByteArray& out, Number value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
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

// Numbers names: a name `current` numbered keeps its ID, a new one gets the
// next above every ID `current` used.
template <typename Entry>
class NameNumbers {
public:
    explicit NameNumbers(const std::vector<Entry>* current) {
        if (!current)
            return;
        for (const Entry& entry : *current) {
            known_.insert(entry.name, entry.id);
            next_ = std::max(next_, entry.id + 1);
        }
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
    int next_ = 1;
};

QString productKey(const QString& brand, const QString& designation) {
    return brand + u'\n' + folded(designation);
}

} // namespace

CatalogueCsv::Listing CatalogueCsv::Read(std::string_view file) {
    Listing listing;
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    CsvReader reader(file);
    CsvReader::Record record;
    if (!reader.Next(record)) {
        listing.problems.push_back({1, {}, "the file is empty; its first line names the columns"});
        return listing;
    }
    const std::vector<Column> header = readHeader(record, listing.problems);
    if (!listing.problems.empty())
        return listing;

    QHash<QString, qint64> listedOn; // brand and folded designation
    while (reader.Next(record)) {
        if (blank(record))
            continue;
        if (!record.error.empty()) {
            listing.problems.push_back({record.line, {}, record.error});
            continue;
        }
        if (record.fields.size() > header.size()) {
            listing.problems.push_back({record.line,
                                        {},
                                        std::to_string(record.fields.size())
                                            + " fields where the header names "
                                            + std::to_string(header.size()) + " columns"});
            continue;
        }
        LineCheck check(record.line, listing.problems);
        QString cells[ColumnCount];
        bool readable[ColumnCount];
        std::fill(std::begin(readable), std::end(readable), true);
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            const std::optional<QString> text = decoded(record.fields[i]);
            if (!text) {
                check.problem(header[i], "invalid UTF-8");
                readable[header[i]] = false;
                continue;
            }
            cells[header[i]] = text->trimmed();
        }
        for (int column = 0; column < ColumnCount; ++column) {
            if (Columns[column].required && readable[column] && cells[column].isEmpty())
                check.problem(Column(column), "missing; the column is required");
        }

        Listed listed{cells[BrandColumn], cells[TypeColumn], {}};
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
        p.dynamicLoad = check.rating(DynamicLoadColumn, cells[DynamicLoadColumn]);
        p.staticLoad = check.rating(StaticLoadColumn, cells[StaticLoadColumn]);
        p.limitingSpeed = check.speed(cells[LimitingSpeedColumn]);
        p.mass = check.rating(MassColumn, cells[MassColumn]);

        if (!listed.brand.isEmpty() && !p.designation.isEmpty()) {
            const QString key = productKey(listed.brand, p.designation);
            if (const auto first = listedOn.constFind(key); first != listedOn.cend())
                check.problem(DesignationColumn, "brand " + quoted(listed.brand) + " lists "
                                                     + quoted(p.designation) + " already on line "
                                                     + std::to_string(*first));
            else
                listedOn.insert(key, record.line);
        }
        if (!check.failed())
            listing.products.push_back(std::move(listed));
    }
    return listing;
}

CatalogueContents CatalogueCsv::Numbered(const std::vector<Listed>& listed,
                                         const std::optional<CatalogueContents>& current) {
    NameNumbers<Brand> brands(current ? &current->brands : nullptr);
    NameNumbers<ProductType> types(current ? &current->types : nullptr);
    QHash<QString, int> knownProducts;
    int nextProduct = 1;
    if (current) {
        QHash<int, QString> brandNames;
        for (const Brand& brand : current->brands)
            brandNames.insert(brand.id, brand.name);
        for (const Product& product : current->products) {
            knownProducts.insert(productKey(brandNames.value(product.brandId), product.designation),
                                 product.id);
            nextProduct = std::max(nextProduct, product.id + 1);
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
    return contents;
}

QByteArray CatalogueCsv::Write(const CatalogueContents& contents) {
    QHash<int, QString> brandNames;
    for (const Brand& brand : contents.brands)
        brandNames.insert(brand.id, brand.name);
    QHash<int, QString> typeNames;
    for (const ProductType& type : contents.types)
        typeNames.insert(type.id, type.name);

    QByteArray out;
    out.reserve(qsizetype(contents.products.size()) * 100 + 200);
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            out += ',';
        out += Columns[column].name;
    }
    out += "\r\n";
    std::vector<const Product*> byId;
    byId.reserve(contents.products.size());
    for (const Product& product : contents.products)
        byId.push_back(&product);
    std::sort(byId.begin(), byId.end(),
              [](const Product* a, const Product* b) { return a->id < b->id; });
    for (const Product* p : byId) {
        const QString typeName = typeNames.value(p->typeId);
        appendText(out, brandNames.value(p->brandId));
        for (const QString* text :
             {&typeName, &p->designation, &p->oldDesignation, &p->brandDesignation}) {
            out += ',';
            appendText(out, *text);
        }
        for (const double value : {p->d, p->D, p->B, p->dynamicLoad, p->staticLoad}) {
            out += ',';
            appendNumber(out, value);
        }
        out += ',';
        appendNumber(out, p->limitingSpeed);
        out += ',';
        appendNumber(out, p->mass);
        out += "\r\n";
    }
    return out;
}
