#include "CsvReader.h"

bool CsvReader::Next(Record& record) {
    if (at_ >= text_.size())
        return false;
    record.line = line_;
    record.fields.clear();
    record.error.clear();
    std::string field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field's quotes have closed
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (quoted) {
            if (c == '"') {
                if (at_ < text_.size() && text_[at_] == '"') {
                    field += '"';
                    ++at_;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                line_ += c == '\n' || (c == '\r' && (at_ == text_.size() || text_[at_] != '\n'));
                field += c;
            }
            continue;
        }
        if (c == ',') {
            record.fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            at_ += c == '\r' && at_ < text_.size() && text_[at_] == '\n';
            ++line_;
            record.fields.push_back(std::move(field));
            return true;
        } else if (wasQuoted) {
            if (record.error.empty())
                record.error = "text after a closing quote";
            field += c;
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted)
        record.error = "a quote is not closed before the end of the file";
    record.fields.push_back(std::move(field));
    return true;
}
