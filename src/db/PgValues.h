// Values and statement texts as libpq takes and gives them, for the server
// backend's own files: this header includes libpq, so no public header may
// include it.
#pragma once

#include "db/Connection.h"
#include "db/Value.h"

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {

// A message of libpq or the server without its trailing line end.
std::string trimmed(std::string text);

// A value as the server reads it in text form; nullopt for NULL.
std::optional<std::string> parameterText(const Value& value);

// A field in the server's text form as a Value of the kind SQLite would give.
Value fieldValue(const char* text, int length, Oid type);

// The texts of COPY's text format: backslash, tab and line ends escaped.
void appendCopyField(std::string& out, const Value& value);

// A program's table or column name: plain names stay unquoted, so that the
// server folds them as it folded them at creation.
std::string sqlName(std::string_view name);

// The first word of a statement, after blanks, comments and opening brackets, in lower case.
std::string firstWord(std::string_view sql);

// "INSERT ... VALUES ($1, $2)" as one INSERT of rows rows: "... VALUES ($1,
// $2), ($3, $4), ...". Empty when its VALUES are not one tuple of its columns
// parameters, each once, at the end of the text.
std::string multiRowInsert(const std::string& sql, int columns, int rows);

// The texts of a statement's parameters as libpq takes them; null for NULL.
class ParameterTexts {
public:
    explicit ParameterTexts(const Parameters& parameters) {
        texts_.reserve(parameters.size());
        for (const Value& value : parameters) texts_.push_back(parameterText(value));
    }
    int count() const { return static_cast<int>(texts_.size()); }
    // Valid as long as this object lives unchanged.
    const char* const* values() const {
        values_.clear();
        for (const auto& text : texts_) values_.push_back(text ? text->c_str() : nullptr);
        return values_.data();
    }

private:
    std::vector<std::optional<std::string>> texts_;
    mutable std::vector<const char*> values_;
};

}  // namespace brindle::db
