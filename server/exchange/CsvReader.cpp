/*
 * Splits comma-separated text into records, one record per call, keeping the read position and the
 * line count between calls. Next reads byte by byte, tracking whether it is inside quotes or just
 * past a closing one, and builds each field and then the record's fields. Only the first error of
 * a record is kept, and the rest of the record is still read, so the next call starts at the
 * following record.
 */
#include "CsvReader.h"

#include <string>

bool CsvReader::Next(Record& record) {
    if (at_ >= text_.size())
        return false;
    record.line = line_;
    record.fields.clear();
    record.error.clear();
    std::string field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field's quotes have closed
    static const std::string FieldTooLong =
        "a field longer than " + std::to_string(MaxFieldBytes >> 10) + " KiB";
    static const std::string TooManyFields = "more than " + std::to_string(MaxFields) + " fields";
    const auto fail = [&record](const std::string& why) {
        if (record.error.empty())
            record.error = why;
    };
    // Keeps `c` unless the field or the record has grown beyond its limit.
    const auto keep = [&](char c) {
        if (field.size() < MaxFieldBytes)
            field += c;
        else
            fail(FieldTooLong);
    };
    const auto endField = [&] {
        if (record.fields.size() < MaxFields)
            record.fields.push_back(std::move(field));
        else
            fail(TooManyFields);
        field.clear();
    };
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (quoted) {
            if (c == '"') {
                if (at_ < text_.size() && text_[at_] == '"') {
                    keep('"');
                    ++at_;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                // A line break inside quotes still advances the line count, with CR LF counted
                // once: the CR counts only when no LF follows it, so "a\r\nb" adds one line.
                line_ += c == '\n' || (c == '\r' && (at_ == text_.size() || text_[at_] != '\n'));
                keep(c);
            }
            continue;
        }
        if (c == ',') {
            endField();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            // A CR LF pair is taken as one break, so the LF does not start an empty record on the
            // next call.
            at_ += c == '\r' && at_ < text_.size() && text_[at_] == '\n';
            ++line_;
            endField();
            return true;
        } else if (wasQuoted) {
            fail("text after a closing quote");
            keep(c);
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else {
            keep(c);
        }
    }
    // The last record may have no line break at its end; its last field is closed here.
    if (quoted)
        record.error = "a quote is not closed before the end of the file";
    endField();
    return true;
}
