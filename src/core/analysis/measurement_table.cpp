#include "core/analysis/measurement_table.h"

#include "platform/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cmath>
#include <optional>

namespace orvane {

namespace {

std::string key(std::string_view trace, std::string_view name) {
    return std::string(trace) + "_" + std::string(name);
}

// Every cell of a row but the label, in the keys' order: a number, nothing, or a flag, with its
// trace and name, which make its key; a CSV row needs no key, and a long table makes many rows.
struct Cell {
    std::optional<double> number;
    std::optional<bool> flag;
};

template <typename F> void for_each_cell(const MeasurementRow& row, F&& f) {
    const auto fields = [&f](std::string_view trace, const Measurements& m) {
        for (const MeasurementField& c : kMeasurementFields) {
            std::optional<double> v = c.value(m);
            if (v && !std::isfinite(*v))
                v.reset();
            f(trace, c.name, Cell{v, std::nullopt});
        }
    };
    fields("ch1", row.ch1);
    fields("ch2", row.ch2);
    f("ch1", "clipped", Cell{std::nullopt, row.ch1.clipped});
    f("ch2", "clipped", Cell{std::nullopt, row.ch2.clipped});
    if (row.math) {
        fields("math", *row.math);
        f("math", "clipped", Cell{std::nullopt, row.math->clipped});
    }
}

// A cell that begins as a formula does (=, +, -, @, or a tab before one) is quoted too: a
// spreadsheet would run a file named "=HYPERLINK(...).txt" as one.
std::string csv_field(std::string_view text) {
    const bool formula_like =
        !text.empty() && std::string_view("=+-@\t").find(text.front()) != std::string_view::npos;
    if (!formula_like && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Qt's JSON writer escapes quotes, backslashes and control characters in a string.
std::string json_string(std::string_view text) {
    const QByteArray array =
        QJsonDocument(
            QJsonArray{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))})
            .toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

} // namespace

std::vector<std::string> measurement_keys(bool math) {
    std::vector<std::string> keys;
    MeasurementRow row;
    if (math)
        row.math.emplace();
    for_each_cell(row, [&keys](std::string_view trace, std::string_view name, const Cell&) {
        keys.push_back(key(trace, name));
    });
    return keys;
}

std::string measurement_csv_header(std::string_view label_key, bool math) {
    std::string line = csv_field(label_key);
    for (const std::string& k : measurement_keys(math))
        line += ',' + k;
    return line + '\n';
}

std::string measurement_csv_row(const MeasurementRow& row) {
    std::string line = csv_field(row.label);
    for_each_cell(row, [&line](std::string_view, std::string_view, const Cell& c) {
        line += ',';
        if (c.flag)
            line += *c.flag ? "yes" : "no";
        else
            line += c.number ? decimal_text(*c.number, 6) : std::string("-");
    });
    return line + '\n';
}

std::string measurement_table_csv(std::string_view label_key,
                                  const std::vector<MeasurementRow>& rows) {
    std::string out = measurement_csv_header(label_key, !rows.empty() && rows.front().math);
    for (const MeasurementRow& row : rows)
        out += measurement_csv_row(row);
    return out;
}

std::string measurement_json_line(std::string_view label_key, const MeasurementRow& row) {
    std::string line = "{" + json_string(label_key) + ":" + json_string(row.label);
    for_each_cell(row, [&line](std::string_view trace, std::string_view name, const Cell& c) {
        line += ",\"" + key(trace, name) + "\":";
        if (c.flag)
            line += *c.flag ? "true" : "false";
        else
            line += c.number ? decimal_text(*c.number, 6) : std::string("null");
    });
    return line + "}\n";
}

} // namespace orvane
