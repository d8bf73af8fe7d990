// An in-memory table: typed fields with nulls, rows appended and posted, named
// one-field indexes as sorted views, the "ID >= a AND ID <= b" range filter, a
// cursor over the visible rows and a change listener for the views that show
// it. The viewer's shock, sensor and battery tables are built on it.
//
// Storage is by column: one vector of the field's own width per field (int32,
// double days, float, or a byte pool with end offsets for blobs) and a bitmap
// of nulls, so a table of a million rows holds no object per cell.
//
// Rows keep the order they were posted in ("physical" rows, numbered from 0).
// What callers see is the view: the physical rows in the order of the active
// index, reduced by the filter when it is on. Both are computed when first
// needed and kept until the data changes, so switching between indexes that
// were already used costs nothing. Sorting is stable: equal values keep their
// posting order in either direction, and a null is lower than every value (a
// NaN single, which a formula on undefined input may leave, sorts just above
// the nulls so that the order stays total).
//
// Errors (unknown field or index, another filter text, a required field left
// empty, a field name twice) throw EDatabaseError and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace jov::platform {

struct EDatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class TFieldType { Integer, DateTime, Single, Blob };

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::Integer;
    bool Required = false;
    // FormatDateTime pattern for date-time fields, FormatFloat mask for
    // numbers; empty = the plain text of the value.
    std::string DisplayFormat;
};

struct TIndexDef {
    std::string Name;
    std::string Field;
    bool Descending = false;
};

// What a notification reports; several changes made while controls are
// disabled arrive merged in one notification.
struct TTableChange {
    bool Fields = false;  // field definitions (and therefore every row) replaced
    bool Rows = false;    // rows added or removed, or their order or filter changed
    bool Cursor = false;  // the current row moved
    bool Any() const { return Fields || Rows || Cursor; }
    TTableChange& operator|=(const TTableChange& other);
};

using TTableListener = std::function<void(const TTableChange&)>;

class MemTable {
public:
    using RowId = std::uint32_t;  // a physical row
    static constexpr int kNoField = -1;

    MemTable() = default;
    MemTable(const MemTable&) = delete;  // listeners hold on to one table
    MemTable& operator=(const MemTable&) = delete;

    // ---- structure -------------------------------------------------------
    // Rebuilds the table from nothing: rows, index definitions and the active
    // index go, the given fields replace the old ones. With no fields the table
    // is closed. The filter settings stay, as they belong to whoever shows the
    // table. Throws (changing nothing) on an empty or repeated field name.
    void Rebuild(std::vector<TFieldDef> fields);
    void Close() { Rebuild({}); }
    // Removes every row, keeps fields and index definitions.
    void EmptyDataSet();
    // Copies fields, rows and index definitions of `source`; the active index
    // is cleared and the cursor goes to the first row.
    void CopyFrom(const MemTable& source);
    // Reserves room for `rows` rows (a build that knows its size).
    void Reserve(std::size_t rows);

    bool Active() const { return !fields_.empty(); }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<TFieldDef>& FieldDefs() const { return defs_; }
    const TFieldDef& FieldDef(int field) const;
    // Field by name, ignoring case; kNoField when there is none.
    int FindField(std::string_view name) const;
    // The same, throwing when there is none.
    int FieldByName(std::string_view name) const;
    void SetDisplayFormat(int field, std::string format);

    // ---- indexes -----------------------------------------------------------
    // Adds a named index on one field; the name is unique ignoring case.
    void AddIndexDef(TIndexDef def);
    const std::vector<TIndexDef>& IndexDefs() const { return indexDefs_; }
    // "" = posting order. Keeps the current row. An unknown name throws.
    void SetIndexName(std::string_view name);
    const std::string& IndexName() const { return indexName_; }

    // ---- filter --------------------------------------------------------------
    // The one filter form: "ID >= a AND ID <= b" with decimal integers (keywords
    // and the field name in any case, blanks anywhere between the parts), or ""
    // for none. Any other text throws. A changed filter that is on moves the
    // cursor to the first row; the same range again (in any spelling) changes
    // and reports nothing. Rows with an empty "ID", and every row of a table
    // without that field, never pass.
    void SetFilter(std::string_view text);
    const std::string& Filter() const { return filterText_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }

    // ---- appending -----------------------------------------------------------
    // Append starts a new row with every field empty; the setters fill it and
    // Post adds it (after the last physical row) and makes it the current row.
    // Post throws, keeping the new row open, when a required field is empty.
    void Append();
    void Post();
    void Cancel();
    bool Inserting() const { return inserting_; }
    void SetInteger(int field, std::int32_t value);
    void SetDateTime(int field, TDateTime value);
    void SetSingle(int field, float value);
    void SetBlob(int field, std::span<const std::uint8_t> bytes);
    void SetNull(int field);

    // ---- cursor over the view ------------------------------------------------
    // Moving, switching the index or changing the filter posts a new row
    // still open first, so a row being inserted is kept, not dropped.
    std::size_t RecordCount() const;  // rows in the view
    bool IsEmpty() const { return RecordCount() == 0; }
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by `rows` (negative = back); stops at the first or last row and then
    // sets Bof or Eof. Returns the number of rows actually moved.
    long MoveBy(long rows);
    // Moves to a position of the view (0-based); clamped to the rows there are.
    void MoveTo(std::size_t position);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    // The current row's position in the view; nullopt when the view is empty.
    std::optional<std::size_t> CursorPosition() const;
    // Moves to the first row of the view whose field equals `value` (empty
    // cells never match); on a miss the cursor stays and false is returned.
    bool Locate(std::string_view field, double value);

    // Values of the current row (of the new row while appending).
    bool IsNull(int field) const;
    std::int32_t AsInteger(int field) const;
    TDateTime AsDateTime(int field) const;
    float AsSingle(int field) const;
    std::span<const std::uint8_t> AsBlob(int field) const;
    std::optional<double> AsNumber(int field) const;

    // ---- rows of the view, without moving the cursor ---------------------------
    RowId ViewRow(std::size_t position) const;
    bool IsNullAt(RowId row, int field) const;
    std::int32_t IntegerAt(RowId row, int field) const;
    TDateTime DateTimeAt(RowId row, int field) const;
    float SingleAt(RowId row, int field) const;
    std::span<const std::uint8_t> BlobAt(RowId row, int field) const;
    // Integer, date-time and single values widened to double; nullopt when
    // empty or a blob.
    std::optional<double> NumberAt(RowId row, int field) const;
    // The value as the field's display format shows it ("" when empty).
    std::string DisplayTextAt(RowId row, int field) const;
    // The plain edit text: decimal integer, date-time in the short date and
    // long time form ("c"), single with 7 significant digits, "" when empty.
    std::string TextAt(RowId row, int field) const;
    std::size_t PhysicalRowCount() const { return rowCount_; }

    // ---- notifications -------------------------------------------------------
    // Listeners are called after each change (or once at the outermost
    // EnableControls for everything changed while disabled). The id removes it.
    int AddListener(TTableListener listener);
    void RemoveListener(int id);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableDepth_ > 0; }

private:
    struct Column {
        std::vector<std::int32_t> ints;
        std::vector<double> dates;
        std::vector<float> singles;
        std::vector<std::uint8_t> blobBytes;
        std::vector<std::uint64_t> blobEnds;
        std::vector<std::uint64_t> nullBits;  // bit set = empty
        std::size_t nullCount = 0;            // 0: scans may skip the bitmap
    };
    struct PendingValue {
        bool null = true;
        std::int32_t i = 0;
        double d = 0;
        float f = 0;
        std::vector<std::uint8_t> blob;
    };
    struct IndexCache {
        bool valid = false;
        std::vector<RowId> order;
    };
    struct RangeFilter {
        bool none = true;  // the empty filter text
        std::int64_t low = 0;
        std::int64_t high = 0;
        bool operator==(const RangeFilter&) const = default;
    };

    void CheckField(int field) const;
    void CheckFieldType(int field, TFieldType type) const;
    void CheckRow(RowId row) const;
    PendingValue& PendingField(int field, TFieldType type);
    const PendingValue* PendingRead(int field, TFieldType type) const;
    void AppendToColumn(Column& column, TFieldType type, const PendingValue& value);
    void FinishInsert();

    const std::vector<RowId>& SortedOrder(std::size_t index) const;
    int FindIndexDef(std::string_view name) const;
    static std::optional<RangeFilter> ParseFilter(std::string_view text);
    void ApplyFilter(RangeFilter filter, bool on);
    bool FilterActive() const;
    void EnsureView() const;
    std::size_t BuildFilteredView(const RowId* order) const;
    void InvalidateData();
    void InvalidateView();

    RowId CurrentRow() const;
    void ResolveCursor() const;
    void KeepCurrentRow();
    void GoToFirst();
    void MoveCursor(std::size_t position, bool bof, bool eof);

    void Changed(TTableChange change);

    std::vector<TFieldDef> defs_;
    std::vector<Column> fields_;
    std::size_t rowCount_ = 0;

    bool inserting_ = false;
    std::vector<PendingValue> pending_;

    std::vector<TIndexDef> indexDefs_;
    mutable std::vector<IndexCache> indexCaches_;
    std::string indexName_;
    int activeIndex_ = -1;

    std::string filterText_;
    RangeFilter filter_;
    bool filtered_ = false;

    // The view, built on demand: viewRows_ points at the active index's order
    // or at the filtered rows, and is null when the view is simply the rows in
    // posting order. The filtered rows live in a buffer that is reused (and
    // not cleared) from one filter to the next: the navigator sets a new
    // filter whenever its window moves.
    mutable bool viewValid_ = false;
    mutable std::unique_ptr<RowId[]> filteredRows_;
    mutable std::size_t filteredCapacity_ = 0;
    mutable const RowId* viewRows_ = nullptr;
    mutable std::size_t viewCount_ = 0;

    // The cursor, resolved lazily: after a post or an index switch only the
    // current physical row is known, after a filter change only the position
    // (the first row). Whichever is missing is worked out when asked for.
    mutable std::size_t cursorPos_ = 0;
    mutable bool cursorPosValid_ = true;
    mutable RowId cursorRow_ = 0;
    mutable bool cursorRowValid_ = false;
    bool eof_ = true;
    bool bof_ = true;

    struct Listener {
        int id;
        TTableListener call;
    };
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
    int disableDepth_ = 0;
    TTableChange heldChanges_;
};

}  // namespace jov::platform
