// A TSheetDocument that records what the sheet writers ask for, so tests
// can check layouts cell by cell, and that notices a row written after a
// later one (which the constant-memory workbook would lose).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "viewer/uXlsxExport.h"

namespace jov::viewer::recording {

// The kind says which of text and number holds a value; the other keeps its default.
struct RecordedCell {
    enum class Kind { Text, Number, Blank } kind = Kind::Blank;
    std::string text;
    double number = 0;
    TCellStyle style = TCellStyle::BorderedText;
};

struct RecordedSheet {
    std::string name;
    std::map<std::pair<int, int>, RecordedCell> cells;  // (row, col)
    std::vector<std::tuple<int, int, int>> merges;      // (row, first col, last col)
    std::map<int, int> rowHeights;
    std::map<int, int> columnWidths;
    int frozenRows = 0;
    // Starts at -1 so that an untouched sheet has a row count of 0.
    int lastRow = -1;
    bool rowsOutOfOrder = false;

    // Gives null for a cell never written; a cell written blank is found, so tests can tell the
    // two apart.
    const RecordedCell* cell(int row, int col) const {
        const auto found = cells.find({row, col});
        return found == cells.end() ? nullptr : &found->second;
    }
    // The marker text keeps a missing, blank or number cell distinct from one holding an empty
    // string.
    std::string text(int row, int col) const {
        const RecordedCell* c = cell(row, col);
        return c != nullptr && c->kind == RecordedCell::Kind::Text ? c->text : "<no text>";
    }
    int rowCount() const { return lastRow + 1; }
};

struct RecordedWorkbook {
    std::string fileName;
    int sheetCount = 0;
    int rowLimit = 0;
    bool opened = false;
    bool saved = false;
    std::vector<RecordedSheet> sheets;
};

// Records into the caller's workbook, so the result can be read after the writer has destroyed the
// document. The workbook must outlive it.
class RecordingSheetDocument final : public TSheetDocument {
public:
    explicit RecordingSheetDocument(RecordedWorkbook& out) : out_(out) {}

    void AddSheet(const std::string& name) override {
        out_.sheets.emplace_back();
        out_.sheets.back().name = name;
    }
    void SetText(int row, int col, std::string_view text, TCellStyle style) override {
        put(row, col, {RecordedCell::Kind::Text, std::string(text), 0, style});
    }
    void SetNumber(int row, int col, double value, TCellStyle style) override {
        put(row, col, {RecordedCell::Kind::Number, {}, value, style});
    }
    void SetBlank(int row, int col, TCellStyle style) override { put(row, col, {RecordedCell::Kind::Blank, {}, 0, style}); }
    // Only the first cell is recorded; the rest of the range appears in the merges alone.
    void MergeText(int row, int firstCol, int lastCol, std::string_view text, TCellStyle style) override {
        put(row, firstCol, {RecordedCell::Kind::Text, std::string(text), 0, style});
        sheet().merges.emplace_back(row, firstCol, lastCol);
    }
    void SetRowHeight(int row, int pixels) override {
        // A height counts as reaching the row, so setting it after a later row is also noticed.
        touchRow(row);
        sheet().rowHeights[row] = pixels;
    }
    void SetColumnWidth(int firstCol, int lastCol, int pixels) override {
        for (int col = firstCol; col <= lastCol; ++col) sheet().columnWidths[col] = pixels;
    }
    void FreezeRows(int rows) override { sheet().frozenRows = rows; }
    int RowLimit() const override { return out_.rowLimit; }
    void Save() override { out_.saved = true; }

private:
    // Every write goes to the newest sheet, and one made before any sheet was added throws.
    RecordedSheet& sheet() {
        if (out_.sheets.empty()) throw std::logic_error("no sheet");
        return out_.sheets.back();
    }
    // Rows 0, 2, 1 set the flag at 1, and the last row stays 2. Returning to the same row is fine.
    // A row at or past the limit sets the same flag.
    void touchRow(int row) {
        RecordedSheet& s = sheet();
        if (row < s.lastRow) s.rowsOutOfOrder = true;
        if (row >= out_.rowLimit) s.rowsOutOfOrder = true;
        s.lastRow = std::max(s.lastRow, row);
    }
    void put(int row, int col, RecordedCell cell) {
        touchRow(row);
        sheet().cells[{row, col}] = std::move(cell);
    }

    RecordedWorkbook& out_;
};

// The factory keeps a reference to the workbook. Each call overwrites it whole, so nothing from an
// earlier export remains.
inline TSheetDocumentFactory RecordingFactory(RecordedWorkbook& out) {
    return [&out](const std::string& fileName, int sheetCount, int rowLimit) -> std::unique_ptr<TSheetDocument> {
        out = RecordedWorkbook{fileName, sheetCount, rowLimit, true, false, {}};
        return std::make_unique<RecordingSheetDocument>(out);
    };
}

}  // namespace jov::viewer::recording
