#pragma once

#include "ListReader.h"
#include "protocol/Service.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

// A list's lines with the products each finds, as a table: a block of rows
// per line, in the list's order; each product a row, a line without products
// one row. The line's number, text, quantity and status head its block's
// first row; a line's chosen product is checked in the "选用" column, one per
// line at most, and each product says how it answers the line ("匹配").
class ListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Line,
        Text,
        Quantity,
        Status,
        Chosen,
        Match,
        Brand,
        Designation,
        BrandDesignation,
        Type,
        Bore,
        OutsideDiameter,
        Width,
        DynamicLoad,
        StaticLoad,
        LimitingSpeed,
        ColumnCount
    };

    struct Product {
        Protocol::MatchGrade grade = Protocol::MatchGrade::Begins;
        QString id;
        QString designation;
        QString brandDesignation;
        QString brand;
        QString type;
        QString bore;
        QString outsideDiameter;
        QString width;
        QString dynamicLoad;
        QString staticLoad;
        QString limitingSpeed;
    };

    struct Entry {
        ListLine line;
        std::vector<Product> products; // the best answers first
        bool found = false;            // the service has answered for the line
        QString note;                  // the service's note on the line
        int chosen = -1;               // into products
        // The line names a brand that none of its best answers is of.
        bool brandLacks = false;
    };

    explicit ListTableModel(QObject* parent = nullptr);

    // The lines of a list, not yet found.
    void setLines(ReadList list);
    // The designations of the lines the service is asked for, in order.
    QStringList designationsToFind() const;
    // Reads the service's answer for designationsToFind: each line's
    // products, and of those that answer it best the one of the line's
    // brand chosen, or, where the line names none, the only one. Throws
    // GridStreamError for a malformed answer.
    void setFound(const QString& answer);

    const std::vector<Entry>& entries() const { return entries_; }
    // The rows above a sheet's header, the list's title.
    const QStringList& title() const { return title_; }
    // A header names the list's columns, but none of them the quantity.
    bool withoutQuantity() const { return withoutQuantity_; }
    // The entry a model row belongs to, and the product it shows, if any.
    std::size_t entryIndexAt(int row) const { return rows_[std::size_t(row)].first; }
    const Product* productAt(int row) const;
    // The first model row of an entry.
    int firstRowOf(std::size_t entry) const;
    // Chooses a line's product, or none with -1.
    void choose(std::size_t entry, int product);
    // Chooses the product a row shows for its line, or none when it is
    // chosen already; false for a row without a product.
    bool toggleChoiceAt(int row);

    // The list as an inquiry, a row per line in order: the customer's line
    // number, the designation and quantity as asked, the unit and note, the
    // chosen product's brand, brand designation, designation, type, size,
    // ratings and limiting speed, and what keeps a line from having a
    // product chosen ("未选定品牌", "未找到", "无法读取：..."). A line whose
    // products all bear one designation shows it before a brand is chosen.
    static QStringList InquiryHeader();
    QStringList inquiryRow(std::size_t entry) const;
    // Which inquiry columns hold numbers.
    static std::vector<bool> InquiryNumericColumns();

    // How many lines are found (with products), not found, unreadable, and
    // no designation at all.
    struct Counts {
        int lines = 0;
        int found = 0;
        int notFound = 0;
        int unreadable = 0;
        int notDesignations = 0;
        int chosen = 0;
    };
    Counts counts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString statusOf(const Entry& entry) const;
    // How many of an entry's products answer it best, the first ones.
    static int bestAnswers(const Entry& entry);
    // The one designation every product of an entry bears; empty if none.
    static QString onlyDesignation(const Entry& entry);
    void rebuildRows();

    std::vector<Entry> entries_;
    QStringList title_;
    // The list answer's captions, as the service last sent them.
    QStringList captions_ = [] {
        QStringList captions;
        for (const QStringView caption : Protocol::ListCaptions)
            captions.append(caption.toString());
        return captions;
    }();
    bool withoutQuantity_ = false;
    // Each model row: its entry, and its product or -1.
    std::vector<std::pair<std::size_t, int>> rows_;
};
