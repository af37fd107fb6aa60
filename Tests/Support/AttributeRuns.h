#pragma once

#include <QAccessible>
#include <QString>
#include <algorithm>
#include <ostream>
#include <vector>

// A text's attribute runs as a Linux reader walks them (Orca 43 builds the language ranges it speaks a line by from
// them): from the start, each run asked at the first offset the runs before it left, until the end of the text.
struct AttributeRun {
    int start = 0;
    int end = 0;
    QString attributes;

    bool operator==(const AttributeRun&) const = default;
};

inline void PrintTo(const AttributeRun& run, std::ostream* out) {
    *out << "[" << run.attributes.toStdString() << "] (" << run.start << "-" << run.end << ")";
}

inline std::vector<AttributeRun> attributeRunsAsReadersWalk(const QAccessibleTextInterface& text) {
    std::vector<AttributeRun> runs;
    for (int offset = 0; offset < text.characterCount();) {
        AttributeRun run;
        run.attributes = text.attributes(offset, &run.start, &run.end);
        run.start = std::max(run.start, offset);
        runs.push_back(run);
        offset = std::max(run.end, offset + 1);
    }
    return runs;
}
