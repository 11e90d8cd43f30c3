#pragma once

#include <QList>
#include <QString>

// An ordered list of Name=Value lines. Code lists (brands, product types,
// model types) hold ID=caption lines, read and written through DelimitedText
// in the code-list text form (protocol/CodeListText.h), the format of the
// service's brand and type bodies. Names compare without regard to letter
// case.
//
// Every operation that takes an index throws std::out_of_range for an index
// outside the list and leaves the list unchanged.
class CodeList {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& Line(int index) const;

    int Add(const QString& line);
    void Insert(int index, const QString& line);

    // Index of the first line whose name equals `name`, ignoring letter case; -1 if none.
    int IndexOfName(QStringView name) const;
    // Value of the line found by IndexOfName; empty if there is none.
    QString Values(QStringView name) const;
    // Text before the first '='; empty when the line has none.
    QString Names(int index) const;
    // Text after the first '='; empty when the line's name is empty.
    QString ValueFromIndex(int index) const;

    const CodeList* Objects(int index) const;
    void SetObjects(int index, const CodeList* object);

    QString DelimitedText() const;
    void SetDelimitedText(QStringView text);

private:
    struct Entry {
        QString text;
        const CodeList* object = nullptr;
    };

    void checkIndex(int index, int last) const;

    QList<Entry> lines_;
};

// The names of the catalogue store's lines.
namespace CatalogueLine {
inline constexpr QStringView ModelType = u"ModelType";
inline constexpr QStringView Brands = u"Brands";
inline constexpr QStringView Types = u"Types";
inline constexpr QStringView SearchParam = u"SearchParam";
} // namespace CatalogueLine

// The application-wide catalogue store: "ModelType", "Brands", "Types" and
// "SearchParam" lines, the first three carrying the code list made from them.
// The store does not own the attached lists.
class CatalogueStore : public CodeList {
public:
    // The line `name` must exist; otherwise std::out_of_range.
    void AttachCodeList(QStringView name, const CodeList* list);
    const CodeList* CodeListOf(QStringView name) const;
};
