/*
 * Reads the first worksheet of an XLSX workbook and hands its rows one at a time to a callback.
 * ReadFirstSheet loads the bytes and opens them as a zip archive in place. read() then parses
 * xl/workbook.xml and its relationships to find the first sheet's part, loads all shared strings,
 * and streams the sheet. Each row's cells are gathered in a RowCells and handed on when the next
 * row starts or the sheet ends. Every part inflates through an EntryDevice that caps its size,
 * counts are checked against ReadLimits, and failures are thrown as ReadError with an English and
 * a Chinese message.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>
#include <zip.h>

namespace Spreadsheet {

namespace {

ReadError unreadable(const QString& reason) {
    return {QStringLiteral("cannot read the workbook: ") + reason,
            QStringLiteral("无法读取工作簿：") + reason};
}

ReadError notAWorkbook(const QString& english, const QString& chinese) {
    return {QStringLiteral("not an XLSX workbook: ") + english,
            QStringLiteral("不是 XLSX 工作簿：") + chinese};
}

ReadError damaged(const QString& part, const QString& english, const QString& chinese) {
    return {QStringLiteral("the workbook is damaged: %1: %2").arg(part, english),
            QStringLiteral("XLSX 工作簿已损坏：%1：%2").arg(part, chinese)};
}

ReadError tooLarge(const QString& english, const QString& chinese) {
    return {QStringLiteral("the workbook is too large: ") + english,
            QStringLiteral("XLSX 工作簿过大：") + chinese};
}

struct ZipCloser {
    // zip_discard closes the archive without writing anything back, which is all a read-only
    // archive needs.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// More text or white space between two tags than a cell can hold, written
// out in full: the XML reader would keep it all at once.
constexpr qint64 MaxRunBytes = qint64(1) << 20;

// A part of the zip as it inflates, up to a number of bytes. A failure ends
// the part, and is thrown once its reader has stopped.
class EntryDevice : public QIODevice {
public:
    // A failure to open the entry is stored rather than thrown, so it surfaces through
    // throwIfFailed after parsing like any later failure; readData then reports the end at once.
    EntryDevice(zip_t* archive, zip_uint64_t index, QString part, qint64 limit)
        : entry_(zip_fopen_index(archive, index, 0))
        , part_(std::move(part))
        , limit_(limit) {
        if (!entry_)
            failure_.emplace(damaged(part_, QString::fromUtf8(zip_strerror(archive)),
                                     QStringLiteral("无法解压")));
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The end counts only once the entry has ended or failed and the bytes QIODevice buffered have
    // been taken.
    bool atEnd() const override { return (ended_ || failure_) && QIODevice::atEnd(); }
    void throwIfFailed() const {
        if (failure_)
            throw *failure_;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (ended_ || failure_)
            return -1;
        if (maxSize <= 0)
            return 0;
        const zip_int64_t read = zip_fread(entry_.get(), data, zip_uint64_t(maxSize));
        if (read < 0) {
            failure_.emplace(damaged(part_, QString::fromUtf8(zip_file_strerror(entry_.get())),
                                     QStringLiteral("无法解压")));
            return -1;
        }
        inflated_ += read;
        // The count includes the whole chunk just read, and that chunk is dropped rather than
        // handed on in part.
        if (inflated_ > limit_) {
            failure_.emplace(
                tooLarge(QStringLiteral("%1 inflates beyond %2 MiB").arg(part_).arg(limit_ >> 20),
                         QStringLiteral("%1 解压后超过 %2 MiB").arg(part_).arg(limit_ >> 20)));
            return -1;
        }
        // Counts bytes since the last < or > across reads; a run past MaxRunBytes, 1 MiB, fails
        // the part before the XML reader can gather it whole.
        for (const char c : QByteArrayView(data, read)) {
            run_ = c == '<' || c == '>' ? 0 : run_ + 1;
            if (run_ > MaxRunBytes) {
                failure_.emplace(damaged(
                    part_,
                    QStringLiteral("more than %1 MiB between two tags").arg(MaxRunBytes >> 20),
                    QStringLiteral("两个标记之间超过 %1 MiB").arg(MaxRunBytes >> 20)));
                return -1;
            }
        }
        ended_ = read == 0;
        // A read of zero bytes marks the end, reported as -1.
        return ended_ ? -1 : read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip_file_t, EntryCloser> entry_;
    const QString part_;
    const qint64 limit_;
    qint64 inflated_ = 0;
    qint64 run_ = 0; // bytes since the last tag's bracket
    bool ended_ = false;
    // Set at most once, since readData returns -1 without reading once it holds a value.
    std::optional<ReadError> failure_;
};

// The workbook's zip and its parts, each read as XML as it inflates.
class Workbook {
public:
    // The part count is refused before any part is opened.
    Workbook(Archive archive, const ReadLimits& limits)
        : archive_(std::move(archive))
        , limits_(limits) {
        const zip_int64_t entries = zip_get_num_entries(archive_.get(), 0);
        if (entries > limits_.maxEntries)
            throw tooLarge(
                QStringLiteral("%1 parts, more than %2").arg(entries).arg(limits_.maxEntries),
                QStringLiteral("%1 个部件，多于 %2 个").arg(entries).arg(limits_.maxEntries));
    }

    bool has(const QString& part) const { return indexOf(part) >= 0; }

    // Runs `element` at each start of an element of `part`, with the reader
    // standing on it; the reader may be moved on within the element.
    void parse(const QString& part, const std::function<void(QXmlStreamReader&)>& element) {
        const zip_int64_t index = indexOf(part);
        if (index < 0)
            throw notAWorkbook(QStringLiteral("no part ") + part, QStringLiteral("缺少 ") + part);
        EntryDevice entry(archive_.get(), zip_uint64_t(index), part, limits_.maxPartBytes);
        QXmlStreamReader xml(&entry);
        // The loop resumes after whatever the callback consumed, so start tags it read through are
        // not seen here.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement)
                element(xml);
        }
        // A device failure ends the XML early and also shows as an XML error, so it is thrown
        // first to give the real reason.
        entry.throwIfFailed();
        if (xml.hasError())
            throw damaged(
                part, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()),
                QStringLiteral("第 %1 行有误（%2）").arg(xml.lineNumber()).arg(xml.errorString()));
    }

    const ReadLimits& limits() const { return limits_; }

private:
    zip_int64_t indexOf(const QString& part) const {
        // Names match without regard to case; -1 when the archive has no such entry.
        return zip_name_locate(archive_.get(), part.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    Archive archive_;
    // Held by reference: the ReadLimits passed in must outlive the Workbook.
    const ReadLimits& limits_;
};

ReadError cellTooLong(qint64 limit) {
    return tooLarge(QStringLiteral("a cell of more than %1 characters").arg(limit),
                    QStringLiteral("单元格超过 %1 个字符").arg(limit));
}

// The text of the element the reader stands on and of every element within
// it, but for phonetic runs (<rPh>), which annotate the text they follow; at
// most `limit` characters.
QString textWithin(QXmlStreamReader& xml, qint64 limit) {
    QString text;
    // Depth 1 is the element the reader stands on, so the loop ends on its matching end tag:
    // <si><r><t>a</t></r><r><t>b</t></r></si> gives "ab".
    int depth = 1;
    // The depth of the open <rPh>, 0 when none; its text is left out until its own end tag.
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"rPh")
                phonetic = depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth == phonetic)
                phonetic = 0;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!phonetic)
                text += xml.text();
            // Checked after appending, so the text may pass the limit by one chunk before the
            // throw.
            if (text.size() > limit)
                throw cellTooLong(limit);
            break;
        default:
            break;
        }
    }
    return text;
}

// The relationship ID of a sheet, whatever prefix its namespace has.
QString relationshipId(const QXmlStreamReader& xml) {
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        // Matches a local name id whose namespace URI ends in relationships, so r:id or any other
        // prefix is found.
        if (attribute.name() == u"id" && attribute.namespaceUri().endsWith(u"relationships"))
            return attribute.value().toString();
    }
    return {};
}

// The part that holds the first sheet.
QString firstSheetPart(Workbook& workbook) {
    QString id;
    workbook.parse(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& xml) {
        // The first <sheet> that has a relationship ID wins.
        if (xml.name() == u"sheet" && id.isEmpty())
            id = relationshipId(xml);
    });
    if (id.isEmpty())
        throw notAWorkbook(QStringLiteral("the workbook lists no sheet"),
                           QStringLiteral("没有工作表"));
    // Resolved below: worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml, and
    // /xl/worksheets/sheet1.xml loses its leading slash.
    QString target;
    if (workbook.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        workbook.parse(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& xml) {
            // If several Relationship elements share the ID, the last one's Target is kept.
            if (xml.name() == u"Relationship" && xml.attributes().value(QLatin1String("Id")) == id)
                target = xml.attributes().value(QLatin1String("Target")).toString();
        });
    }
    // A missing relationships part and an unmatched ID both leave the target empty.
    if (target.isEmpty())
        throw notAWorkbook(QStringLiteral("the first sheet has no part"),
                           QStringLiteral("找不到第一个工作表"));
    // Relative to xl/, or from the package's root.
    return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
}

std::vector<QString> sharedStrings(Workbook& workbook) {
    std::vector<QString> strings;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    // With no shared strings part the table is empty, and any cell of type s then fails as
    // damaged.
    if (!workbook.has(part))
        return strings;
    const ReadLimits& limits = workbook.limits();
    qint64 characters = 0;
    workbook.parse(part, [&](QXmlStreamReader& xml) {
        // textWithin consumes the whole <si>, so its inner <t> and <r> never reach this callback;
        // each <si> adds one entry, whose index is what cells of type s refer to.
        if (xml.name() != u"si")
            return;
        if (qint64(strings.size()) >= limits.maxCells)
            throw tooLarge(QStringLiteral("more than %1 shared strings").arg(limits.maxCells),
                           QStringLiteral("共享字符串多于 %1 个").arg(limits.maxCells));
        strings.push_back(textWithin(xml, limits.maxCellCharacters));
        characters += strings.back().size();
        // Each string is capped inside textWithin and the total here.
        if (characters > limits.maxSharedCharacters)
            throw tooLarge(
                QStringLiteral("more than %1 characters of shared strings")
                    .arg(limits.maxSharedCharacters),
                QStringLiteral("共享字符串多于 %1 个字符").arg(limits.maxSharedCharacters));
    });
    return strings;
}

// "B12" as its column and row from 0; -1 for a part it lacks.
std::pair<qint64, qint64> cellAt(QStringView reference) {
    qint64 column = 0;
    qsizetype i = 0;
    // Letters count as bijective base 26: "B12" gives (1, 11), and "AA1" gives 1 * 26 + 1 - 1 = 26
    // for its column.
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        // Stops once the column passes 2^32, so it cannot overflow; the letters left over then
        // keep the row from parsing.
        if (column > (qint64(1) << 32))
            break;
    }
    bool ok = false;
    const qint64 row = reference.sliced(i).toLongLong(&ok);
    return {i > 0 ? column - 1 : -1, ok ? row - 1 : -1};
}

QString numberText(QStringView value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Printed in the shortest form that reads back the same: "2.50" gives 2.5 and "1E+2" gives
    // 100; a value that is no number, an empty one included, is kept as it stands.
    return ok ? QLocale::c().toString(number, 'g', QLocale::FloatingPointShortest)
              : value.toString();
}

// A row's cells as they come, then in column order, the last of a column
// where one stands twice.
class RowCells {
public:
    void add(qint64 column, QString text) { cells_.push_back({column, std::move(text)}); }
    // The column of the cell added last, not the largest, which read() uses to place a cell
    // without a reference.
    qint64 lastColumn() const { return cells_.empty() ? -1 : cells_.back().column; }
    // Hands the row to `row` if it holds any text, and empties it.
    void deliver(qint64 number, const RowReader& row) {
        // A row with no cell of text is never delivered, so the row numbers handed on may skip.
        if (cells_.empty())
            return;
        // The stable sort keeps document order within a column, so the loop below lets the later
        // cell replace the earlier: columns 2, 0, 2 holding x, y, z come out as y at 0 and z at 2.
        std::stable_sort(cells_.begin(), cells_.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> ordered;
        ordered.reserve(cells_.size());
        for (Cell& cell : cells_) {
            if (!ordered.empty() && ordered.back().column == cell.column)
                ordered.back() = std::move(cell);
            else
                ordered.push_back(std::move(cell));
        }
        cells_.clear();
        row(number, ordered);
    }

private:
    std::vector<Cell> cells_;
};

void read(Archive archive, const ReadLimits& limits, const RowReader& rowRead) {
    Workbook workbook(std::move(archive), limits);
    if (!workbook.has(QStringLiteral("xl/workbook.xml")))
        throw notAWorkbook(QStringLiteral("no xl/workbook.xml"),
                           QStringLiteral("缺少 xl/workbook.xml"));
    const QString sheet = firstSheetPart(workbook);
    // Loaded in full before the sheet, since cells name strings by index.
    const std::vector<QString> strings = sharedStrings(workbook);

    // -1 until the first <row>, so a cell before it is refused.
    qint64 row = -1;
    qint64 cells = 0;
    RowCells pending;
    workbook.parse(sheet, [&](QXmlStreamReader& xml) {
        if (xml.name() == u"row") {
            // The previous row is handed on when the next one begins, under its own number.
            pending.deliver(row, rowRead);
            const QStringView number = xml.attributes().value(QLatin1String("r"));
            // r counts from 1; without it the row follows the last one, so a first row without r
            // becomes 0.
            row = number.isEmpty() ? row + 1 : number.toLongLong() - 1;
            // An r that does not parse reads as 0, giving -1, which this check also refuses.
            if (row < 0 || row >= limits.maxRows)
                throw tooLarge(QStringLiteral("more than %1 rows").arg(limits.maxRows),
                               QStringLiteral("多于 %1 行").arg(limits.maxRows));
            return;
        }
        if (xml.name() != u"c")
            return;
        if (row < 0)
            throw damaged(sheet, QStringLiteral("a cell outside any row"),
                          QStringLiteral("有不在任何行中的单元格"));
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.value(QLatin1String("t")).toString();
        qint64 column = cellAt(attributes.value(QLatin1String("r"))).first;
        if (column < 0)
            column = pending.lastColumn() + 1;
        if (column >= limits.maxColumns)
            throw tooLarge(QStringLiteral("more than %1 columns").arg(limits.maxColumns),
                           QStringLiteral("多于 %1 列").arg(limits.maxColumns));
        // The value: <v>, or an inline string's <is>.
        QString value;
        QString inlineText;
        // Counts from the <c>: <v> and <is> are read through their end tags by textWithin, while
        // other children such as a formula only raise the depth and their text is passed over; a
        // second <v> replaces the first.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v")
                    value = textWithin(xml, limits.maxCellCharacters);
                else if (xml.name() == u"is")
                    inlineText = textWithin(xml, limits.maxCellCharacters);
                else
                    ++depth;
            }
        }
        QString text;
        if (type == u"s") {
            bool ok = false;
            const qint64 index = value.toLongLong(&ok);
            // A type s cell must hold an index within the shared strings table.
            if (!ok || index < 0 || index >= qint64(strings.size()))
                throw damaged(sheet, QStringLiteral("no shared string ") + value,
                              QStringLiteral("没有第 %1 个共享字符串").arg(value));
            text = strings[std::size_t(index)];
        } else if (type == u"inlineStr") {
            text = inlineText;
        } else if (type == u"b") {
            // Any value but 1, an empty one included, reads as FALSE.
            text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"str" || type == u"e" || type == u"d") {
            text = value;
        } else {
            // A cell without a type, of type n, or of any type not named above, is read as a
            // number.
            text = numberText(value);
        }
        // An empty cell, as sheets keep them for their formats, costs nothing.
        if (text.isEmpty())
            return;
        // The count runs over the whole sheet, not per row.
        if (++cells > limits.maxCells)
            throw tooLarge(QStringLiteral("more than %1 cells").arg(limits.maxCells),
                           QStringLiteral("多于 %1 个单元格").arg(limits.maxCells));
        pending.add(column, std::move(text));
    });
    // Hands on the last row, which no following <row> delivers.
    pending.deliver(row, rowRead);
}

Archive open(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    // The message is taken before zip_error_fini releases the error.
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (!archive) {
        // When opening fails, libzip leaves the source with its caller, so it is freed here; on
        // success the archive owns it.
        zip_source_free(source);
        throw notAWorkbook(reason, reason);
    }
    return archive;
}

// The archive of a workbook's bytes, which it reads in place.
Archive openBytes(const QByteArray& bytes, const ReadLimits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        throw tooLarge(QStringLiteral("more than %1 MiB").arg(limits.maxFileBytes >> 20),
                       QStringLiteral("超过 %1 MiB").arg(limits.maxFileBytes >> 20));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* const source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        throw unreadable(QStringLiteral("out of memory"));
    return open(source);
}

QByteArray fileBytes(const QString& path, const ReadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.errorString());
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > limits.maxFileBytes)
        throw tooLarge(QStringLiteral("more than %1 MiB").arg(limits.maxFileBytes >> 20),
                       QStringLiteral("超过 %1 MiB").arg(limits.maxFileBytes >> 20));
    return file.readAll();
}

} // namespace

// The English message becomes what(); the Chinese one is kept beside it.
ReadError::ReadError(const QString& english, const QString& chinese)
    : std::runtime_error(english.toStdString())
    , chinese_(chinese) {}

void ReadFirstSheet(const QString& path, const ReadLimits& limits, const RowReader& row) {
    // bytes lives until read() returns, as the archive reads it in place.
    const QByteArray bytes = fileBytes(path, limits);
    read(openBytes(bytes, limits), limits, row);
}

void ReadFirstSheet(const QByteArray& bytes, const ReadLimits& limits, const RowReader& row) {
    // The caller's bytes are read in place for the whole call.
    read(openBytes(bytes, limits), limits, row);
}

} // namespace Spreadsheet
