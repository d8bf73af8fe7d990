/*
 * Holds the working half of an in-memory column table: filling rows, sorting, filtering, moving
 * the cursor and telling listeners. A new row gathers in pending_ until Post pushes it onto the
 * columns, discards the index orders computed from the old data and makes it current. Reading runs
 * the other way: a cursor position goes through the lazily built view to a physical row, which
 * indexes the column vectors. Changes to the index or filter post an open row first, then alter
 * state, invalidate the view and notify last. Const readers fill mutable caches, so reads from
 * several threads need outside locking.
 */
#include "platform/memtable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "platform/format.h"
#include "platform/inifile.h"

namespace jov::platform {

namespace {

// The upper part of the index picks the 64-bit word and the low six bits pick the bit: index 70
// reads word 1, bit 6. The index is not checked, so it must be below the number of bits pushed.
bool BitSet(const std::vector<std::uint64_t>& bits, std::size_t index) {
    return (bits[index >> 6] >> (index & 63)) & 1u;
}

// The index must equal the number of bits pushed so far, because a new word is opened only at
// multiples of 64 and the bit always goes into the last word. Index 64, for example, opens the
// second word and sets its bit 0. Bits not yet pushed stay zero.
void PushBit(std::vector<std::uint64_t>& bits, std::size_t index, bool value) {
    if ((index & 63) == 0) bits.push_back(0);
    if (value) bits.back() |= std::uint64_t{1} << (index & 63);
}

// ---- the filter text ------------------------------------------------------

class FilterScanner {
public:
    explicit FilterScanner(std::string_view text) : text_(text) {}

    // Consumes the word only on a match; otherwise only the blanks before it are skipped. No word
    // boundary is required after it, so "ID>=5ANDID<=9" parses as well as the spaced form.
    bool Word(std::string_view word) {
        SkipBlanks();
        if (!SameTextAscii(text_.substr(pos_, word.size()), word)) return false;
        pos_ += word.size();
        return true;
    }
    // Reads an optional sign and decimal digits, stopping at the first other character. A sign
    // without digits yields nullopt, and so does a number too large to hold.
    std::optional<std::int64_t> Integer() {
        SkipBlanks();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) negative = text_[pos_++] == '-';
        const std::size_t digitsStart = pos_;
        std::int64_t value = 0;
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const int digit = text_[pos_++] - '0';
            // Tested before multiplying, since signed overflow is undefined. With
            // 922337203685477580 read so far, a next digit 7 gives exactly the maximum and passes,
            // while 8 is refused. The magnitude is built as a positive number, so the lowest
            // 64-bit value is refused too.
            if (value > (kMax - digit) / 10) return std::nullopt;  // too large for any row
            value = value * 10 + digit;
        }
        if (pos_ == digitsStart) return std::nullopt;
        return negative ? -value : value;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos_ == text_.size();
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Shared by the filter parser and the view builder, so the name accepted in the text is the name
// of the field that is tested.
constexpr std::string_view kFilterField = "ID";

// ---- sorting ----------------------------------------------------------------

// Whether a column without empty cells and NaN already holds its values in
// the index's order: rows mostly arrive by date.
template <typename T>
bool AlreadyInOrder(const std::vector<T>& values, const std::vector<std::uint64_t>& nulls, std::size_t rows,
                    bool descending) {
    // Whole words can be tested because PushBit leaves the unused high bits of the last word zero.
    // One empty cell is enough to need the full sort, as it must move to one end.
    if (std::any_of(nulls.begin(), nulls.end(), [](std::uint64_t word) { return word != 0; })) return false;
    for (std::size_t row = 0; row < rows; ++row) {
        if constexpr (std::is_floating_point_v<T>) {
            // Every ordering comparison with NaN is false, so the neighbour test below would let
            // one through unnoticed.
            if (std::isnan(values[row])) return false;
        }
        // Only a pair in the wrong order fails. Equal neighbours pass in both directions, which
        // matches the stable sort leaving them in posting order.
        if (row > 0 && (descending ? values[row - 1] < values[row] : values[row] < values[row - 1])) return false;
    }
    return true;
}

// Stable order of the rows by one column: nulls lowest, then NaN (a single
// computed from undefined input), then the values; equal values keep their
// posting order in both directions.
template <typename T>
void SortColumn(const std::vector<T>& values, const std::vector<std::uint64_t>& nulls, std::size_t rows,
                bool descending, std::vector<MemTable::RowId>& order) {
    // The stable sort keeps such a column in posting order; it is taken
    // as it stands, without the sort's keyed copy.
    if (AlreadyInOrder(values, nulls, rows, descending)) {
        order.resize(rows);
        std::iota(order.begin(), order.end(), MemTable::RowId{0});
        return;
    }
    std::vector<MemTable::RowId> lowest;  // nulls, then NaN
    std::vector<MemTable::RowId> nans;
    std::vector<std::pair<T, MemTable::RowId>> keyed;
    keyed.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const auto id = static_cast<MemTable::RowId>(row);
        if (BitSet(nulls, row)) {
            lowest.push_back(id);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(values[row]))
                nans.push_back(id);
            else
                keyed.emplace_back(values[row], id);
        } else {
            keyed.emplace_back(values[row], id);
        }
    }
    lowest.insert(lowest.end(), nans.begin(), nans.end());
    // Values already in order (with empty cells aside) keep it, as the
    // stable sort would, without the sort's scratch memory.
    const auto sortBy = [&keyed](auto before) {
        if (!std::is_sorted(keyed.begin(), keyed.end(), before)) std::stable_sort(keyed.begin(), keyed.end(), before);
    };
    if (descending)
        sortBy([](const auto& a, const auto& b) { return a.first > b.first; });
    else
        sortBy([](const auto& a, const auto& b) { return a.first < b.first; });

    // For the values 3, empty, 1, 3 in rows 0 to 3, ascending gives 1, 2, 0, 3 and descending
    // gives 0, 3, 2, 1. The two equal values keep row 0 before row 3 both times, and only the end
    // at which the empty cell sits changes.
    order.clear();
    order.reserve(rows);
    if (!descending) order.insert(order.end(), lowest.begin(), lowest.end());
    for (const auto& entry : keyed) order.push_back(entry.second);
    if (descending) order.insert(order.end(), lowest.begin(), lowest.end());
}

}  // namespace

// Flags are only ever added by a merge, so a change held earlier is not lost to a later, smaller
// one.
TTableChange& TTableChange::operator|=(const TTableChange& other) {
    Fields = Fields || other.Fields;
    Rows = Rows || other.Rows;
    Cursor = Cursor || other.Cursor;
    return *this;
}

// ---- structure ------------------------------------------------------------------

void MemTable::Rebuild(std::vector<TFieldDef> fields) {
    // All names are checked before the first assignment, so a throw leaves the old table as it
    // was. Each name is compared with those before it, which finds every duplicate pair once.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Name.empty()) throw EDatabaseError("Field name missing");
        for (std::size_t j = 0; j < i; ++j) {
            if (SameTextAscii(fields[i].Name, fields[j].Name))
                throw EDatabaseError("Duplicate field name '" + fields[i].Name + "'");
        }
    }
    defs_ = std::move(fields);
    fields_.assign(defs_.size(), Column{});
    pending_.assign(defs_.size(), PendingValue{});
    // An open row is dropped here rather than posted, since its values belong to the fields being
    // replaced.
    inserting_ = false;
    rowCount_ = 0;
    indexDefs_.clear();
    indexCaches_.clear();
    indexName_.clear();
    activeIndex_ = -1;
    InvalidateData();
    // Needs rowCount_ and activeIndex_ already reset, because it asks for the record count to set
    // the end flag.
    GoToFirst();
    Changed({.Fields = true, .Rows = true, .Cursor = true});
}

// The active index and the filter stay in force, so rows added afterwards are sorted and filtered
// as before. An open new row is discarded.
void MemTable::EmptyDataSet() {
    for (auto& column : fields_) column = Column{};
    inserting_ = false;
    rowCount_ = 0;
    InvalidateData();
    GoToFirst();
    Changed({.Rows = true, .Cursor = true});
}

void MemTable::CopyFrom(const MemTable& source) {
    if (&source == this) return;
    // Rebuild and the copy each report a change. Holding them back gives listeners one merged
    // notification, and they never see the new fields without their rows.
    DisableControls();
    Rebuild(source.defs_);
    fields_ = source.fields_;
    rowCount_ = source.rowCount_;
    indexDefs_ = source.indexDefs_;
    indexCaches_ = source.indexCaches_;  // sorted views of equal data stay valid
    // Only the view is invalidated: InvalidateData would also throw away the sorted orders just
    // copied. A row still open in the source is not copied, and this table keeps its own filter,
    // which then applies to the copied rows.
    InvalidateView();
    GoToFirst();
    Changed({.Rows = true, .Cursor = true});
    EnableControls();
}

void MemTable::Reserve(std::size_t rows) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Column& column = fields_[i];
        switch (defs_[i].DataType) {
            case TFieldType::Integer: column.ints.reserve(rows); break;
            case TFieldType::DateTime: column.dates.reserve(rows); break;
            case TFieldType::Single: column.singles.reserve(rows); break;
            // Only the end offsets are reserved; the number of blob bytes cannot be told from the
            // row count.
            case TFieldType::Blob: column.blobEnds.reserve(rows); break;
        }
        // Rounds up to whole words: 64 rows need one word, 65 need two.
        column.nullBits.reserve((rows + 63) / 64);
    }
}

const TFieldDef& MemTable::FieldDef(int field) const {
    CheckField(field);
    return defs_[static_cast<std::size_t>(field)];
}

int MemTable::FindField(std::string_view name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        if (SameTextAscii(defs_[i].Name, name)) return static_cast<int>(i);
    }
    return kNoField;
}

int MemTable::FieldByName(std::string_view name) const {
    const int field = FindField(name);
    if (field == kNoField) throw EDatabaseError("Field '" + std::string(name) + "' not found");
    return field;
}

void MemTable::SetDisplayFormat(int field, std::string format) {
    CheckField(field);
    defs_[static_cast<std::size_t>(field)].DisplayFormat = std::move(format);
    // Reported as a row change because the displayed text differs, although values, order and view
    // remain as they were.
    Changed({.Rows = true});
}

// ---- indexes ------------------------------------------------------------------------

void MemTable::AddIndexDef(TIndexDef def) {
    if (def.Name.empty()) throw EDatabaseError("Index name missing");
    if (FindIndexDef(def.Name) >= 0) throw EDatabaseError("Duplicate index name '" + def.Name + "'");
    // Called only for its exception: an index on an unknown field is refused before anything is
    // changed.
    FieldByName(def.Field);
    KeepCurrentRow();  // the view may point into the caches about to move
    indexDefs_.push_back(std::move(def));
    // indexCaches_ runs parallel to indexDefs_, one entry at the same position, so both must grow
    // together. The new entry starts invalid and is sorted on first use.
    indexCaches_.emplace_back();
    InvalidateView();
}

void MemTable::SetIndexName(std::string_view name) {
    // -1 stands for posting order, so an empty name is never looked up and cannot fail.
    const int index = name.empty() ? -1 : FindIndexDef(name);
    if (!name.empty() && index < 0) throw EDatabaseError("Index '" + std::string(name) + "' not found");
    if (index == activeIndex_) return;
    FinishInsert();
    KeepCurrentRow();
    activeIndex_ = index;
    indexName_ = index < 0 ? std::string() : indexDefs_[static_cast<std::size_t>(index)].Name;
    InvalidateView();
    Changed({.Rows = true, .Cursor = true});
}

int MemTable::FindIndexDef(std::string_view name) const {
    for (std::size_t i = 0; i < indexDefs_.size(); ++i) {
        if (SameTextAscii(indexDefs_[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

// ---- filter ---------------------------------------------------------------------------

std::optional<MemTable::RangeFilter> MemTable::ParseFilter(std::string_view text) {
    FilterScanner scan(text);
    if (scan.AtEnd()) return RangeFilter{.none = true};
    RangeFilter filter;
    if (!scan.Word(kFilterField) || !scan.Word(">=")) return std::nullopt;
    const auto low = scan.Integer();
    if (!low || !scan.Word("AND") || !scan.Word(kFilterField) || !scan.Word("<=")) return std::nullopt;
    const auto high = scan.Integer();
    if (!high || !scan.AtEnd()) return std::nullopt;
    filter.none = false;
    filter.low = *low;
    filter.high = *high;
    return filter;
}

void MemTable::SetFilter(std::string_view text) {
    const auto parsed = ParseFilter(text);
    if (!parsed) throw EDatabaseError("Filter not supported: '" + std::string(text) + "'");
    filterText_ = std::string(text);
    // Compares the parsed ranges, not the texts, so another spelling of the same range updates the
    // stored text but leaves view and cursor alone.
    if (*parsed == filter_) return;
    ApplyFilter(*parsed, filtered_);
}

void MemTable::SetFiltered(bool on) {
    if (on == filtered_) return;
    ApplyFilter(filter_, on);
}

void MemTable::ApplyFilter(RangeFilter filter, bool on) {
    // The visible rows change when filtering starts or stops having an effect, or when an
    // effective filter gets another range. Setting a range while the filter is switched off only
    // stores it, and switching on an empty filter changes nothing visible. This must be worked out
    // before the old settings are overwritten.
    const bool viewChanges = (filtered_ && !filter_.none) != (on && !filter.none) ||
                             (on && !filter.none && !(filter == filter_));
    if (viewChanges) FinishInsert();
    filter_ = filter;
    filtered_ = on;
    if (!viewChanges) return;
    InvalidateView();
    GoToFirst();
    Changed({.Rows = true, .Cursor = true});
}

bool MemTable::FilterActive() const { return filtered_ && !filter_.none; }

// ---- appending -------------------------------------------------------------------------

void MemTable::Append() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    FinishInsert();
    for (auto& value : pending_) {
        // The numeric members keep what the previous row left in them, since their readers look at
        // the null flag first. The bytes are cleared because AsBlob hands them out as they are.
        value.null = true;
        value.blob.clear();
    }
    inserting_ = true;
}

void MemTable::Post() {
    if (!inserting_) return;
    // Required fields are checked before any column is touched, so a refused row leaves the
    // columns at equal length and stays open to be completed.
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        if (defs_[i].Required && pending_[i].null)
            throw EDatabaseError("Field '" + defs_[i].Name + "' must have a value");
    }
    // Row numbers are 32 bits wide, so the count may not grow beyond what RowId can express.
    if (rowCount_ >= std::numeric_limits<RowId>::max()) throw EDatabaseError("Too many rows");
    // rowCount_ must still hold the old count here: AppendToColumn uses it as the new row's bit
    // index, and it is raised only once every column has its cell.
    for (std::size_t i = 0; i < defs_.size(); ++i) AppendToColumn(fields_[i], defs_[i].DataType, pending_[i]);
    inserting_ = false;
    ++rowCount_;
    InvalidateData();
    // Only the physical row is known at this point; where it stands in the view depends on index
    // and filter. ResolveCursor finds the position when it is asked for, so a long run of posts
    // does not sort after each one.
    cursorRow_ = static_cast<RowId>(rowCount_ - 1);
    cursorRowValid_ = true;
    cursorPosValid_ = false;
    eof_ = bof_ = false;
    Changed({.Rows = true, .Cursor = true});
}

void MemTable::Cancel() { inserting_ = false; }

// Pushes one entry even for an empty cell, so that a row number indexes every vector of the column
// directly. The placeholder is zero, and only the null bit tells it from a real zero.
void MemTable::AppendToColumn(Column& column, TFieldType type, const PendingValue& value) {
    PushBit(column.nullBits, rowCount_, value.null);
    column.nullCount += value.null ? 1 : 0;
    switch (type) {
        case TFieldType::Integer: column.ints.push_back(value.null ? 0 : value.i); break;
        case TFieldType::DateTime: column.dates.push_back(value.null ? 0.0 : value.d); break;
        case TFieldType::Single: column.singles.push_back(value.null ? 0.0f : value.f); break;
        case TFieldType::Blob:
            if (!value.null) column.blobBytes.insert(column.blobBytes.end(), value.blob.begin(), value.blob.end());
            // The end offset is recorded for an empty cell too. It then repeats the previous end,
            // which BlobAt reads as length zero.
            column.blobEnds.push_back(column.blobBytes.size());
            break;
    }
}

// Checks mode and type before clearing the null flag, so a failed setter leaves the field as it
// was. The caller must store the value through the returned reference at once, because the field
// already counts as filled.
MemTable::PendingValue& MemTable::PendingField(int field, TFieldType type) {
    if (!inserting_) throw EDatabaseError("Dataset not in insert mode");
    CheckFieldType(field, type);
    PendingValue& value = pending_[static_cast<std::size_t>(field)];
    value.null = false;
    return value;
}

void MemTable::SetInteger(int field, std::int32_t value) { PendingField(field, TFieldType::Integer).i = value; }
void MemTable::SetDateTime(int field, TDateTime value) { PendingField(field, TFieldType::DateTime).d = value; }
void MemTable::SetSingle(int field, float value) { PendingField(field, TFieldType::Single).f = value; }

void MemTable::SetBlob(int field, std::span<const std::uint8_t> bytes) {
    PendingField(field, TFieldType::Blob).blob.assign(bytes.begin(), bytes.end());
}

void MemTable::SetNull(int field) {
    if (!inserting_) throw EDatabaseError("Dataset not in insert mode");
    CheckField(field);
    pending_[static_cast<std::size_t>(field)].null = true;
}

void MemTable::FinishInsert() {
    if (inserting_) Post();
}

// ---- the view -----------------------------------------------------------------------

void MemTable::InvalidateData() {
    for (auto& cache : indexCaches_) {
        cache.valid = false;
        cache.order.clear();
    }
    InvalidateView();
}

void MemTable::InvalidateView() {
    viewValid_ = false;
    // The pointer may lead into an index order or the filter buffer, both of which can be
    // rewritten, so it is dropped along with the flag.
    viewRows_ = nullptr;
    viewCount_ = 0;
}

// Sorts on first use and afterwards returns the kept order. The reference leads into the cache and
// holds only until the data or the index list changes.
const std::vector<MemTable::RowId>& MemTable::SortedOrder(std::size_t index) const {
    IndexCache& cache = indexCaches_[index];
    if (cache.valid) return cache.order;
    const TIndexDef& def = indexDefs_[index];
    const auto field = static_cast<std::size_t>(FieldByName(def.Field));
    const Column& column = fields_[field];
    switch (defs_[field].DataType) {
        case TFieldType::Integer: SortColumn(column.ints, column.nullBits, rowCount_, def.Descending, cache.order); break;
        case TFieldType::DateTime: SortColumn(column.dates, column.nullBits, rowCount_, def.Descending, cache.order); break;
        case TFieldType::Single: SortColumn(column.singles, column.nullBits, rowCount_, def.Descending, cache.order); break;
        case TFieldType::Blob: {  // blobs do not compare: posting order, nulls lowest
            // Equal dummy keys let the common sort do the work: it can only separate empty cells
            // from the rest and leaves both groups in posting order.
            std::vector<std::uint8_t> none(rowCount_, 0);
            SortColumn(none, column.nullBits, rowCount_, def.Descending, cache.order);
            break;
        }
    }
    // Set last, so an exception during the sort leaves the cache marked as not computed.
    cache.valid = true;
    return cache.order;
}

void MemTable::EnsureView() const {
    if (viewValid_) return;
    // The filter runs over the already sorted rows, so its result needs no sort of its own.
    const RowId* order = activeIndex_ >= 0 ? SortedOrder(static_cast<std::size_t>(activeIndex_)).data() : nullptr;
    if (!FilterActive()) {
        viewRows_ = order;
        viewCount_ = rowCount_;
    } else {
        viewCount_ = BuildFilteredView(order);
        viewRows_ = filteredRows_.get();
    }
    viewValid_ = true;
}

namespace {

// Writes the rows (of `order`, or 0..rows-1 without one) that pass into
// `out`, without a branch per row; returns how many passed.
template <bool kOrdered, typename Passes>
std::size_t KeepPassing(const MemTable::RowId* order, std::size_t rows, MemTable::RowId* out, Passes passes) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto row = kOrdered ? order[i] : static_cast<MemTable::RowId>(i);
        // A rejected row is overwritten by the next one, since kept does not advance. If only row
        // 1 of 0, 1, 2 passes, slot 0 gets 0 and then 1, slot 1 gets 2, and the result is 1; what
        // lies beyond that count has no meaning.
        out[kept] = row;
        kept += passes(row) ? 1 : 0;
    }
    return kept;
}

template <typename Passes>
std::size_t KeepPassing(const MemTable::RowId* order, std::size_t rows, MemTable::RowId* out, Passes passes) {
    return order ? KeepPassing<true>(order, rows, out, passes) : KeepPassing<false>(order, rows, out, passes);
}

}  // namespace

std::size_t MemTable::BuildFilteredView(const RowId* order) const {
    // The buffer only grows. Its contents need no initial values, because only slots below the
    // returned count are read and those have been written.
    if (filteredCapacity_ < rowCount_) {
        filteredRows_ = std::make_unique_for_overwrite<RowId[]>(rowCount_);
        filteredCapacity_ = rowCount_;
    }
    const int field = FindField(kFilterField);
    if (field == kNoField) return 0;  // nothing passes a filter on a field the table lacks
    const Column& column = fields_[static_cast<std::size_t>(field)];
    const std::int64_t low = filter_.low;
    const std::int64_t high = filter_.high;
    if (defs_[static_cast<std::size_t>(field)].DataType == TFieldType::Integer) {
        const std::int32_t* ids = column.ints.data();
        const std::uint64_t* nulls = column.nullBits.data();
        if (column.nullCount == 0) {  // a required "ID": no bitmap to look at
            return KeepPassing(order, rowCount_, filteredRows_.get(), [&](RowId row) {
                // Widened to 64 bits before comparing, because the filter's limits may lie outside
                // the 32-bit range of the column. The single & evaluates both sides and so needs
                // no branch.
                const std::int64_t id = ids[row];
                return (id >= low) & (id <= high);
            });
        }
        return KeepPassing(order, rowCount_, filteredRows_.get(), [&](RowId row) {
            const std::int64_t id = ids[row];
            const bool isNull = (nulls[row >> 6] >> (row & 63)) & 1u;
            // An empty cell is stored as 0, so a range such as -5 to 5 would accept it without the
            // null test.
            return (id >= low) & (id <= high) & !isNull;
        });
    }
    // Date-time and single fields compare as doubles. A blob field has no number, so none of its
    // rows pass.
    return KeepPassing(order, rowCount_, filteredRows_.get(), [&](RowId row) {
        const auto value = NumberAt(row, field);
        return value && *value >= static_cast<double>(low) && *value <= static_cast<double>(high);
    });
}

std::size_t MemTable::RecordCount() const {
    // Neither sorting nor posting order changes the count, so without a filter it is answered
    // without building the view.
    if (!FilterActive()) return rowCount_;
    EnsureView();
    return viewCount_;
}

MemTable::RowId MemTable::ViewRow(std::size_t position) const {
    EnsureView();
    if (position >= RecordCount()) throw std::out_of_range("MemTable::ViewRow");
    // Without a row list the position is itself the physical row number.
    return viewRows_ ? viewRows_[position] : static_cast<RowId>(position);
}

// ---- the cursor ------------------------------------------------------------------------

void MemTable::ResolveCursor() const {
    if (cursorPosValid_) return;
    EnsureView();
    // The fallback when the row is not in the view, as when a row was just posted whose "ID" the
    // filter excludes: the cursor then stands on the first visible row.
    cursorPos_ = 0;
    if (viewRows_ == nullptr) {
        if (cursorRow_ < rowCount_) cursorPos_ = cursorRow_;
    } else {
        const RowId* end = viewRows_ + viewCount_;
        const RowId* found = std::find(viewRows_, end, cursorRow_);
        if (found != end) cursorPos_ = static_cast<std::size_t>(found - viewRows_);
    }
    cursorPosValid_ = true;
}

void MemTable::KeepCurrentRow() {
    if (cursorRowValid_ || RecordCount() == 0) return;
    ResolveCursor();
    cursorRow_ = ViewRow(std::min(cursorPos_, RecordCount() - 1));
    cursorRowValid_ = true;
    cursorPosValid_ = false;
}

// Sets the cursor without notifying; each caller reports its own change afterwards. The view must
// already be invalidated, as the record count may be computed here.
void MemTable::GoToFirst() {
    cursorPos_ = 0;
    cursorPosValid_ = true;
    cursorRowValid_ = false;
    bof_ = true;
    eof_ = rowCount_ == 0 || RecordCount() == 0;
}

std::optional<std::size_t> MemTable::CursorPosition() const {
    if (RecordCount() == 0) return std::nullopt;
    ResolveCursor();
    return std::min(cursorPos_, RecordCount() - 1);
}

MemTable::RowId MemTable::CurrentRow() const {
    const auto position = CursorPosition();
    if (!position) throw EDatabaseError("No current record");
    return ViewRow(*position);
}

void MemTable::MoveCursor(std::size_t position, bool bof, bool eof) {
    // Taken before the members are overwritten. Listeners hear only of a different position: Next
    // on the last row sets the end flag but sends no notification.
    const auto before = CursorPosition();
    cursorPos_ = position;
    cursorPosValid_ = true;
    cursorRowValid_ = false;
    bof_ = bof;
    eof_ = eof;
    if (CursorPosition() != before) Changed({.Cursor = true});
}

void MemTable::First() {
    FinishInsert();
    const bool empty = RecordCount() == 0;
    MoveCursor(0, true, empty);
}

void MemTable::Last() {
    FinishInsert();
    const std::size_t count = RecordCount();
    MoveCursor(count == 0 ? 0 : count - 1, count == 0, true);
}

void MemTable::Next() { MoveBy(1); }
void MemTable::Prior() { MoveBy(-1); }

long MemTable::MoveBy(long rows) {
    FinishInsert();
    const std::size_t count = RecordCount();
    if (count == 0) {
        MoveCursor(0, true, true);
        return 0;
    }
    const auto from = static_cast<long>(*CursorPosition());
    const long last = static_cast<long>(count) - 1;
    // From position 7 of 10 rows, MoveBy(5) exceeds the 2 rows left, so it stops at 9, sets the
    // end flag and returns 2. MoveBy(-7) reaches row 0 without setting the start flag, while
    // MoveBy(-8) also stops there, sets it and returns -7.
    const bool pastEnd = rows > last - from;  // written so that no sum can overflow
    const bool beforeStart = rows < -from;
    const long to = pastEnd ? last : beforeStart ? 0 : from + rows;
    // A move by zero keeps both flags; any other move clears the flag of the opposite end.
    const bool bof = rows < 0 ? beforeStart : (rows == 0 && bof_);
    const bool eof = rows > 0 ? pastEnd : (rows == 0 && eof_);
    MoveCursor(static_cast<std::size_t>(to), bof, eof);
    return to - from;
}

void MemTable::MoveTo(std::size_t position) {
    FinishInsert();
    const std::size_t count = RecordCount();
    MoveCursor(count == 0 ? 0 : std::min(position, count - 1), count == 0, count == 0);
}

// Scans the view in its current order and compares exactly as doubles. A single holding 0.1 widens
// to a slightly different double and does not match the literal 0.1. Blob fields never match, and
// an unknown field name throws.
bool MemTable::Locate(std::string_view fieldName, double value) {
    FinishInsert();
    const int field = FieldByName(fieldName);
    const std::size_t count = RecordCount();
    for (std::size_t position = 0; position < count; ++position) {
        const auto cell = NumberAt(ViewRow(position), field);
        if (cell && *cell == value) {
            MoveCursor(position, false, false);
            return true;
        }
    }
    return false;
}

// ---- values -----------------------------------------------------------------------------

void MemTable::CheckField(int field) const {
    if (field < 0 || field >= FieldCount()) throw EDatabaseError("Field index out of range");
}

void MemTable::CheckFieldType(int field, TFieldType type) const {
    CheckField(field);
    if (defs_[static_cast<std::size_t>(field)].DataType != type)
        throw EDatabaseError("Field '" + defs_[static_cast<std::size_t>(field)].Name + "' has another type");
}

// Checks against the physical rows, not the view, so a row hidden by the filter can still be read
// by its number.
void MemTable::CheckRow(RowId row) const {
    if (row >= rowCount_) throw std::out_of_range("MemTable row");
}

bool MemTable::IsNullAt(RowId row, int field) const {
    CheckField(field);
    CheckRow(row);
    return BitSet(fields_[static_cast<std::size_t>(field)].nullBits, row);
}

// An empty cell returns the stored 0; callers that must tell it from a real zero ask IsNullAt. The
// date-time and single readers work the same way.
std::int32_t MemTable::IntegerAt(RowId row, int field) const {
    CheckFieldType(field, TFieldType::Integer);
    CheckRow(row);
    return fields_[static_cast<std::size_t>(field)].ints[row];
}

TDateTime MemTable::DateTimeAt(RowId row, int field) const {
    CheckFieldType(field, TFieldType::DateTime);
    CheckRow(row);
    return fields_[static_cast<std::size_t>(field)].dates[row];
}

float MemTable::SingleAt(RowId row, int field) const {
    CheckFieldType(field, TFieldType::Single);
    CheckRow(row);
    return fields_[static_cast<std::size_t>(field)].singles[row];
}

std::span<const std::uint8_t> MemTable::BlobAt(RowId row, int field) const {
    CheckFieldType(field, TFieldType::Blob);
    CheckRow(row);
    const Column& column = fields_[static_cast<std::size_t>(field)];
    // A blob begins where the previous row's ended. Blobs of 3, 0 and 2 bytes have the ends 3, 3
    // and 5, so row 1 has length 0 and row 2 covers bytes 3 and 4. The span points into the shared
    // pool, so it must not be kept across a Post, which may move the pool.
    const std::uint64_t begin = row == 0 ? 0 : column.blobEnds[row - 1];
    return std::span<const std::uint8_t>(column.blobBytes).subspan(begin, column.blobEnds[row] - begin);
}

std::optional<double> MemTable::NumberAt(RowId row, int field) const {
    if (IsNullAt(row, field)) return std::nullopt;
    const Column& column = fields_[static_cast<std::size_t>(field)];
    switch (defs_[static_cast<std::size_t>(field)].DataType) {
        case TFieldType::Integer: return column.ints[row];
        case TFieldType::DateTime: return column.dates[row];
        case TFieldType::Single: return column.singles[row];
        case TFieldType::Blob: break;
    }
    return std::nullopt;
}

std::string MemTable::DisplayTextAt(RowId row, int field) const {
    if (IsNullAt(row, field)) return {};
    const TFieldDef& def = defs_[static_cast<std::size_t>(field)];
    switch (def.DataType) {
        case TFieldType::Integer:
            return def.DisplayFormat.empty() ? IntToStr(IntegerAt(row, field))
                                             : FormatFloat(def.DisplayFormat, IntegerAt(row, field));
        case TFieldType::DateTime: return FormatDateTime(def.DisplayFormat, DateTimeAt(row, field));
        case TFieldType::Single:
            return def.DisplayFormat.empty() ? SingleToStr(SingleAt(row, field))
                                             : FormatFloat(def.DisplayFormat, SingleAt(row, field));
        case TFieldType::Blob: return "(BLOB)";
    }
    return {};
}

std::string MemTable::TextAt(RowId row, int field) const {
    if (IsNullAt(row, field)) return {};
    switch (defs_[static_cast<std::size_t>(field)].DataType) {
        case TFieldType::Integer: return IntToStr(IntegerAt(row, field));
        case TFieldType::DateTime: return FormatDateTime("c", DateTimeAt(row, field));
        case TFieldType::Single: return SingleToStr(SingleAt(row, field));
        case TFieldType::Blob: {
            const auto bytes = BlobAt(row, field);
            // The bytes are taken over one by one without conversion, so the text may contain zero
            // characters.
            return std::string(bytes.begin(), bytes.end());
        }
    }
    return {};
}

// Returns null when no row is being appended, which sends the getters on to the current row. The
// type is checked in both cases, so a wrong getter fails the same way during an insert.
const MemTable::PendingValue* MemTable::PendingRead(int field, TFieldType type) const {
    CheckFieldType(field, type);
    return inserting_ ? &pending_[static_cast<std::size_t>(field)] : nullptr;
}

bool MemTable::IsNull(int field) const {
    CheckField(field);
    if (inserting_) return pending_[static_cast<std::size_t>(field)].null;
    return IsNullAt(CurrentRow(), field);
}

std::int32_t MemTable::AsInteger(int field) const {
    if (const auto* pending = PendingRead(field, TFieldType::Integer)) return pending->null ? 0 : pending->i;
    return IntegerAt(CurrentRow(), field);
}

TDateTime MemTable::AsDateTime(int field) const {
    if (const auto* pending = PendingRead(field, TFieldType::DateTime)) return pending->null ? 0.0 : pending->d;
    return DateTimeAt(CurrentRow(), field);
}

float MemTable::AsSingle(int field) const {
    if (const auto* pending = PendingRead(field, TFieldType::Single)) return pending->null ? 0.0f : pending->f;
    return SingleAt(CurrentRow(), field);
}

std::span<const std::uint8_t> MemTable::AsBlob(int field) const {
    // The span refers to the pending row's own buffer and is no longer valid once that field is
    // set again or another row is started.
    if (const auto* pending = PendingRead(field, TFieldType::Blob)) return pending->blob;
    return BlobAt(CurrentRow(), field);
}

std::optional<double> MemTable::AsNumber(int field) const {
    CheckField(field);
    // The open row has no physical row number yet, so NumberAt cannot read it and its conversions
    // are repeated here on the pending value.
    if (inserting_) {
        const PendingValue& value = pending_[static_cast<std::size_t>(field)];
        if (value.null) return std::nullopt;
        switch (defs_[static_cast<std::size_t>(field)].DataType) {
            case TFieldType::Integer: return value.i;
            case TFieldType::DateTime: return value.d;
            case TFieldType::Single: return value.f;
            case TFieldType::Blob: return std::nullopt;
        }
    }
    return NumberAt(CurrentRow(), field);
}

// ---- notifications ----------------------------------------------------------------------------

int MemTable::AddListener(TTableListener listener) {
    listeners_.push_back({nextListenerId_, std::move(listener)});
    return nextListenerId_++;
}

void MemTable::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
}

void MemTable::DisableControls() { ++disableDepth_; }

void MemTable::EnableControls() {
    // A call without a matching DisableControls is ignored rather than driving the depth below
    // zero. With two nested disables, the first enable delivers nothing and the second delivers
    // the merged change.
    if (disableDepth_ == 0) return;
    if (--disableDepth_ > 0 || !heldChanges_.Any()) return;
    // The held flags are emptied before listeners run, so changes they make themselves are not
    // mixed with those being delivered.
    const TTableChange held = std::exchange(heldChanges_, TTableChange{});
    Changed(held);
}

// Called as the last step of a change, because listeners run at once and may read the table or
// move its cursor from inside the call.
void MemTable::Changed(TTableChange change) {
    if (disableDepth_ > 0) {
        heldChanges_ |= change;
        return;
    }
    // By index and by copy: a listener may remove itself or add another.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        const TTableListener call = listeners_[i].call;
        call(change);
    }
}

}  // namespace jov::platform
