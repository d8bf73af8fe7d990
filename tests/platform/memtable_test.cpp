/*
 * Pins down the behaviour of MemTable, an in-memory table with typed fields, a cursor, sort
 * indexes, a range filter on ID and change listeners. Rows enter through Append, the setters and
 * Post; the active index and the filter then decide which physical rows the view shows and in what
 * order. Most tests read that view as a list of IDs or check where the cursor ended up. Cells are
 * read either at the cursor or by physical row number, and ViewRow turns a view position into such
 * a number. A recording listener shows which calls report a change and which must stay silent.
 */
#include "platform/memtable.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/datetime.h"

namespace jov::platform {
namespace {

// Infinity equals itself, so Fill can test for it with !=. NaN could not serve here: it never
// equals itself, and the sort test needs it as a real cell value.
constexpr float kNull = std::numeric_limits<float>::infinity();  // marks an empty cell in the fixtures

// The tests address these fields by number, 0 to 3, so their order matters. Only the first two are
// required; Intensity and Chart may stay empty.
std::vector<TFieldDef> ShockFields() {
    return {{"ID", TFieldType::Integer, true, ""},
            {"Date/Time", TFieldType::DateTime, true, "dd.mm.yyyy hh:nn:ss.z"},
            {"Intensity", TFieldType::Single, false, ""},
            {"Chart", TFieldType::Blob, false, ""}};
}

// A table with IDs 0..n-1, one day apart, and the given intensities
// (kNull = empty).
void Fill(MemTable& table, const std::vector<float>& intensities) {
    // Drops earlier rows and index definitions but keeps the filter settings, so indexes have to
    // be added after filling.
    table.Rebuild(ShockFields());
    for (std::size_t i = 0; i < intensities.size(); ++i) {
        table.Append();
        table.SetInteger(0, static_cast<std::int32_t>(i));
        table.SetDateTime(1, EncodeDate(2024, 3, 1) + static_cast<double>(i));
        // A cell stays empty by not being set at all.
        if (intensities[i] != kNull) table.SetSingle(2, intensities[i]);
        table.Post();
    }
}

// Reads by row number instead of walking with Next, so the cursor stays where it is and no
// listener is called.
std::vector<int> ViewIds(const MemTable& table) {
    std::vector<int> ids;
    for (std::size_t i = 0; i < table.RecordCount(); ++i) ids.push_back(table.IntegerAt(table.ViewRow(i), 0));
    return ids;
}

// Intensities 1, 2, 3 shown by "IntDesc" (IDs 2, 1, 0) through the filter.
void FillSortedAndFiltered(MemTable& table, std::string_view filter) {
    Fill(table, {1, 2, 3});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    table.SetIndexName("IntDesc");
    table.SetFilter(filter);
    // SetFilter alone only stores the range; rows are hidden from here on.
    table.SetFiltered(true);
}

// Reads at the cursor, so it throws when the view has no row.
int CurrentId(const MemTable& table) { return table.AsInteger(0); }

// Collects the change reports of a table for as long as it lives. Declare it after the table,
// since its destructor still calls the table, and after the setup whose reports should not count.
struct Recorder {
    explicit Recorder(MemTable& table) : table(table) {
        // The listener holds the address of this object, so a Recorder must not be copied or
        // moved.
        id = table.AddListener([this](const TTableChange& change) { changes.push_back(change); });
    }
    ~Recorder() { table.RemoveListener(id); }
    MemTable& table;
    int id;
    std::vector<TTableChange> changes;
};

TEST(MemTable, RefusesRepeatedOrEmptyFieldNamesAndKeepsTheOldFields) {
    struct Case {
        const char* name;
        std::vector<TFieldDef> fields;
    };
    const std::vector<Case> cases = {
        {"same name", {{"ID", TFieldType::Integer, false, ""}, {"ID", TFieldType::Single, false, ""}}},
        {"other case", {{"Humidity", TFieldType::Single, false, ""}, {"HUMIDITY", TFieldType::Single, false, ""}}},
        {"empty name", {{"", TFieldType::Single, false, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        Fill(table, {1.0f, 2.0f});
        // Names are compared without regard to case, and the check has to come before anything is
        // dropped: the four old fields and both rows are still there after the exception.
        EXPECT_THROW(table.Rebuild(c.fields), EDatabaseError);
        EXPECT_EQ(table.FieldCount(), 4);
        EXPECT_EQ(table.RecordCount(), 2u);
    }
}

TEST(MemTable, ClosedWithoutFields) {
    MemTable table;
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_THROW(table.Append(), EDatabaseError);
    Fill(table, {1.0f});
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0u);
    // Close removes the fields too. Looking one up then gives kNoField instead of throwing.
    EXPECT_EQ(table.FindField("ID"), MemTable::kNoField);
}

TEST(MemTable, RequiredFieldLeftEmptyIsRefusedOnPost) {
    MemTable table;
    Fill(table, {1.0f});
    table.Append();
    table.SetInteger(0, 7);  // "Date/Time" is required too and stays empty
    EXPECT_THROW(table.Post(), EDatabaseError);
    // A refused Post leaves the new row open with the values entered so far, so the missing one
    // can be filled in and Post called again. Until that succeeds the row is not counted.
    EXPECT_TRUE(table.Inserting());
    EXPECT_EQ(table.PhysicalRowCount(), 1u);
    table.SetDateTime(1, EncodeDate(2024, 1, 1));
    table.Post();  // the optional single and blob may stay empty
    EXPECT_EQ(table.RecordCount(), 2u);
    EXPECT_EQ(CurrentId(table), 7);
    EXPECT_TRUE(table.IsNull(2));
    // An empty cell gives no number at all, which keeps it apart from a stored 0.
    EXPECT_FALSE(table.AsNumber(2).has_value());
}

TEST(MemTable, ValuesOfEveryTypeRoundTrip) {
    MemTable table;
    table.Rebuild(ShockFields());
    const std::vector<std::uint8_t> bytes = {0, 1, 255};
    table.Append();
    table.SetInteger(0, -2147483647 - 1);
    table.SetDateTime(1, EncodeDateTime(2024, 3, 5, 14, 22, 10, 5));
    table.SetSingle(2, 1.2f);
    table.SetBlob(3, bytes);
    table.Post();
    table.Append();
    table.SetInteger(0, 1);
    table.SetDateTime(1, EncodeDate(2024, 3, 6));
    table.Post();

    table.First();
    EXPECT_EQ(table.AsInteger(0), -2147483647 - 1);
    EXPECT_EQ(table.AsSingle(2), 1.2f);
    // The begin and end iterators come from two separate calls, so AsBlob has to refer to the
    // stored bytes; two copies would give iterators that do not belong together.
    EXPECT_EQ(std::vector<std::uint8_t>(table.AsBlob(3).begin(), table.AsBlob(3).end()), bytes);
    // The single z in the format writes 5 as ".5", without leading zeros.
    EXPECT_EQ(table.DisplayTextAt(0, 1), "05.03.2024 14:22:10.5");
    // The text is that of the single value. Widened to double first, 1.2f would show as
    // 1.2000000476837158.
    EXPECT_EQ(table.TextAt(0, 2), "1.2");
    EXPECT_EQ(table.DisplayTextAt(0, 3), "(BLOB)");
    EXPECT_EQ(table.DisplayTextAt(1, 2), "");
    EXPECT_EQ(table.TextAt(1, 3), "");
    EXPECT_TRUE(table.BlobAt(1, 3).empty());
    EXPECT_THROW(table.AsSingle(0), EDatabaseError);  // a field of another type
}

TEST(MemTable, IndexesSortStablyWithNullsLowest) {
    struct Case {
        const char* name;
        std::vector<float> intensities;
        bool descending;
        std::vector<int> ids;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Empty cells sort lowest, then NaN, then the numbers. Descending is not the ascending order
    // read backwards, because ties keep posting order both ways: {2, 1, 2, 1} gives 0, 2, 1, 3
    // descending, where a reversal would give 2, 0, 3, 1. Every < with NaN is false, so a plain
    // comparison of neighbours would take {1, 2, NaN, 3} for sorted; the NaN row still has to come
    // first.
    const std::vector<Case> cases = {
        {"ascending", {3, 1, 2}, false, {1, 2, 0}},
        {"descending", {3, 1, 2}, true, {0, 2, 1}},
        {"ties keep posting order ascending", {2, 1, 2, 1}, false, {1, 3, 0, 2}},
        {"ties keep posting order descending", {2, 1, 2, 1}, true, {0, 2, 1, 3}},
        {"nulls first ascending", {1, kNull, 0, kNull}, false, {1, 3, 2, 0}},
        {"nulls last descending", {1, kNull, 0, kNull}, true, {0, 2, 1, 3}},
        {"NaN just above nulls", {nan, 5, kNull, -5}, false, {2, 0, 3, 1}},
        {"negative zero ties with zero", {0.0f, -0.0f, 0.0f}, true, {0, 1, 2}},
        {"empty table", {}, true, {}},
        {"already in order ascending", {1, 2, 2, 3}, false, {0, 1, 2, 3}},
        {"already in order descending", {3, 2, 2, 1}, true, {0, 1, 2, 3}},
        {"in order but for a NaN", {1, 2, nan, 3}, false, {2, 0, 1, 3}},
        {"in order but for an empty cell", {3, kNull, 1}, true, {0, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        Fill(table, c.intensities);
        table.AddIndexDef({"Int", "Intensity", c.descending});
        table.SetIndexName("Int");
        EXPECT_EQ(ViewIds(table), c.ids);
    }
}

TEST(MemTable, IndexesOnIntegerAndDateTimeFields) {
    MemTable table;
    Fill(table, {1, 2, 3});
    table.AddIndexDef({"IDDesc", "ID", true});
    table.AddIndexDef({"Date/TimeDesc", "Date/Time", true});
    table.AddIndexDef({"Date/TimeASC", "Date/Time", false});
    for (const char* name : {"IDDesc", "Date/TimeDesc"}) {
        table.SetIndexName(name);
        EXPECT_EQ(ViewIds(table), (std::vector<int>{2, 1, 0})) << name;
    }
    table.SetIndexName("date/timeasc");  // names ignore case
    // The name comes back in its defined spelling, not in the one passed in.
    EXPECT_EQ(table.IndexName(), "Date/TimeASC");
    EXPECT_EQ(ViewIds(table), (std::vector<int>{0, 1, 2}));
    // An empty name turns sorting off and returns to posting order, which here is also the date
    // order.
    table.SetIndexName("");
    EXPECT_EQ(ViewIds(table), (std::vector<int>{0, 1, 2}));
}

TEST(MemTable, UnknownIndexOrFieldIsAnErrorThatChangesNothing) {
    MemTable table;
    Fill(table, {3, 1, 2});
    table.AddIndexDef({"IntASC", "Intensity", false});
    table.SetIndexName("IntASC");
    Recorder recorder(table);
    EXPECT_THROW(table.SetIndexName("IntDesc"), EDatabaseError);
    EXPECT_THROW(table.AddIndexDef({"Light", "Light", false}), EDatabaseError);
    // Clashes with "IntASC", since index names are compared without case.
    EXPECT_THROW(table.AddIndexDef({"intasc", "ID", false}), EDatabaseError);
    EXPECT_EQ(table.IndexName(), "IntASC");
    EXPECT_EQ(ViewIds(table), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(MemTable, SwitchingTheIndexKeepsTheCurrentRow) {
    MemTable table;
    Fill(table, {3, 1, 2, 5});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    table.First();
    // ID 2 is at position 2 before and after the switch, so the position alone would prove little.
    // The step to ID 1 afterwards does: in posting order the next row would be ID 3.
    table.MoveBy(2);
    EXPECT_EQ(CurrentId(table), 2);
    table.SetIndexName("IntDesc");  // 3, 0, 2, 1
    EXPECT_EQ(CurrentId(table), 2);
    EXPECT_EQ(table.CursorPosition(), 2u);
    table.Next();
    EXPECT_EQ(CurrentId(table), 1);
}

TEST(MemTable, FilterTextsTakenAndRefused) {
    struct Case {
        const char* text;
        bool taken;
        std::vector<int> ids;  // visible with the filter on
    };
    // The one accepted form is a lower bound and then an upper bound on ID, joined by AND. Case
    // and spacing are free, but a sign must touch its digits. Bounds are 64-bit, so
    // 9223372036854775807 is taken and 9223372036854775808 refused. A range with its bounds
    // swapped is valid and simply shows no row, while blank text shows all rows.
    const std::vector<Case> cases = {
        {"ID >= 2 AND ID <= 4", true, {2, 3, 4}},
        {"  id>=2   and   id<=  4  ", true, {2, 3, 4}},
        {"ID>=2AND ID<=4", true, {2, 3, 4}},
        {"ID >= -1 AND ID <= -1", true, {}},
        {"ID >= 4 AND ID <= 2", true, {}},
        {"ID >= 0 AND ID <= 99999999", true, {0, 1, 2, 3, 4, 5}},
        {"ID >= +5 AND ID <= 5", true, {5}},
        {"", true, {0, 1, 2, 3, 4, 5}},
        {"   ", true, {0, 1, 2, 3, 4, 5}},
        {"ID > 2 AND ID < 4", false, {}},
        {"ID >= 2", false, {}},
        {"ID >= 2 OR ID <= 4", false, {}},
        {"ID >= 2 AND ID <= 4 AND ID <= 3", false, {}},
        {"Nr >= 2 AND Nr <= 4", false, {}},
        {"ID >= 2 AND Nr <= 4", false, {}},
        {"ID >= 2.5 AND ID <= 4", false, {}},
        {"ID >= a AND ID <= 4", false, {}},
        {"ID >= 99999999999999999999 AND ID <= 4", false, {}},
        {"ID >= 9223372036854775808 AND ID <= 4", false, {}},
        {"ID >= -9223372036854775807 AND ID <= 9223372036854775807", true, {0, 1, 2, 3, 4, 5}},
        {"ID >= - 2 AND ID <= 4", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemTable table;
        Fill(table, {0, 1, 2, 3, 4, 5});
        // Starting from a filter that shows a single row makes both outcomes visible: accepted
        // text changes the view, refused text must leave this range in force.
        table.SetFilter("ID >= 1 AND ID <= 1");
        table.SetFiltered(true);
        Recorder recorder(table);
        if (c.taken) {
            table.SetFilter(c.text);
            // The text is returned as written, including its blanks and case.
            EXPECT_EQ(table.Filter(), c.text);
            EXPECT_EQ(ViewIds(table), c.ids);
            EXPECT_EQ(table.RecordCount(), c.ids.size());
        } else {
            EXPECT_THROW(table.SetFilter(c.text), EDatabaseError);
            EXPECT_EQ(table.Filter(), "ID >= 1 AND ID <= 1");
            EXPECT_EQ(ViewIds(table), (std::vector<int>{1}));
            EXPECT_TRUE(recorder.changes.empty());
        }
    }
}

TEST(MemTable, FilterFollowsTheActiveIndexAndGoesToTheFirstRow) {
    MemTable table;
    Fill(table, {5, 1, 4, 2, 3});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    table.SetIndexName("IntDesc");
    table.Last();
    table.SetFilter("ID >= 1 AND ID <= 3");
    EXPECT_EQ(CurrentId(table), 1);  // not filtered yet: the cursor stays
    // The index shows IDs 0, 2, 4, 3, 1, so Last stood on ID 1. That row passes the filter, yet
    // switching the filter on moves to the first visible row, ID 2, unlike an index switch, which
    // keeps the current row.
    table.SetFiltered(true);
    EXPECT_EQ(ViewIds(table), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(CurrentId(table), 2);
    EXPECT_TRUE(table.Bof());
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 5u);
}

TEST(MemTable, SettingTheSameFilterOrIndexAgainNotifiesNobody) {
    MemTable table;
    FillSortedAndFiltered(table, "ID >= 0 AND ID <= 1");
    // Turning a filter on goes to the first row, so standing on the second one exposes any
    // needless repeat.
    table.Next();
    Recorder recorder(table);
    table.SetIndexName("IntDesc");
    table.SetIndexName("intdesc");
    table.SetFilter("ID >= 0 AND ID <= 1");
    // Counts as unchanged because the parsed bounds are compared, not only the text.
    table.SetFilter("ID>=0 AND ID<=1");  // the same range, written differently
    table.SetFiltered(true);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(CurrentId(table), 0);  // the cursor stayed on the second row
}

TEST(MemTable, AFilterOnATableWithoutIdShowsNoRow) {
    MemTable table;
    table.Rebuild({{"Battery", TFieldType::Single, false, ""}});
    table.Append();
    table.SetSingle(0, 3.1f);
    table.Post();
    // The text is accepted although no ID field exists; it then matches no row.
    table.SetFilter("ID >= 0 AND ID <= 10");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_TRUE(table.Eof());
}

TEST(MemTable, RowsWithoutIdNeverPassTheFilter) {
    MemTable table;
    table.Rebuild({{"ID", TFieldType::Integer, false, ""}, {"Light", TFieldType::Single, false, ""}});
    for (int i = 0; i < 4; ++i) {
        table.Append();
        if (i != 1) table.SetInteger(0, i);  // the second row has no ID (stored as 0)
        table.SetSingle(1, static_cast<float>(i));
        table.Post();
    }
    // The stored 0 of the second row lies inside this range, so the filter has to look at the
    // empty mark and not at the value. ID 3 is out of range, which leaves the rows with 0 and 2.
    table.SetFilter("ID >= 0 AND ID <= 2");
    table.SetFiltered(true);
    ASSERT_EQ(table.RecordCount(), 2u);
    EXPECT_EQ(table.SingleAt(table.ViewRow(0), 1), 0.0f);
    EXPECT_EQ(table.SingleAt(table.ViewRow(1), 1), 2.0f);
}

TEST(MemTable, MovesStopAtTheEnds) {
    struct Step {
        const char* name;
        long by;  // 0 = First, rows otherwise (MoveBy)
        int id;
        bool bof;
        bool eof;
        long moved;
    };
    // Each step starts where the previous one ended. Eof is set by trying to go past the last row,
    // not by landing on it: "by 2 to the last" leaves it false, and the next attempt sets it with
    // 0 rows moved. The result counts rows really moved, so going back 10 from the second row
    // gives -1. The smallest long cannot be negated, so a distance has to be limited without
    // flipping its sign.
    const std::vector<Step> steps = {
        {"first", 0, 0, true, false, 0},   {"prior at the first row", -1, 0, true, false, 0},
        {"next", 1, 1, false, false, 1},   {"by 2 to the last", 2, 3, false, false, 2},
        {"next at the last", 1, 3, false, true, 0}, {"by 10 past the end", 10, 3, false, true, 0},
        {"back 2", -2, 1, false, false, -2}, {"back 10 past the start", -10, 0, true, false, -1},
        {"forward 10 past the end", 10, 3, false, true, 3},
        {"the longest way back", std::numeric_limits<long>::min(), 0, true, false, -3},
        {"the longest way forward", std::numeric_limits<long>::max(), 3, false, true, 3},
    };
    MemTable table;
    Fill(table, {1, 2, 3, 4});
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        long moved = 0;
        if (step.by == 0)
            table.First();
        else
            moved = table.MoveBy(step.by);
        EXPECT_EQ(CurrentId(table), step.id);
        EXPECT_EQ(table.Bof(), step.bof);
        EXPECT_EQ(table.Eof(), step.eof);
        EXPECT_EQ(moved, step.moved);
    }
    table.Prior();
    EXPECT_EQ(CurrentId(table), 2);
    table.Last();
    // Last sets Eof at once although the cursor is on a valid row, unlike a MoveBy that lands
    // there.
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(CurrentId(table), 3);
}

TEST(MemTable, WalkingWithNextEndsOnEofAfterTheLastRow) {
    MemTable table;
    Fill(table, {1, 2, 3});
    std::vector<int> seen;
    // The last row is still visited because Eof only turns true when Next finds no further row.
    for (table.First(); !table.Eof(); table.Next()) seen.push_back(CurrentId(table));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    MemTable empty;
    empty.Rebuild(ShockFields());
    empty.First();
    EXPECT_TRUE(empty.Eof());
    // With no rows both ends are true at once, so a loop like the one above never runs its body.
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.MoveBy(3), 0);
    EXPECT_FALSE(empty.CursorPosition().has_value());
    EXPECT_THROW(empty.AsInteger(0), EDatabaseError);
}

TEST(MemTable, LocateFindsTheFirstMatchOfTheViewOrStays) {
    MemTable table;
    Fill(table, {2, 1, 2, 1});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    table.SetIndexName("IntDesc");  // 0, 2, 1, 3
    table.Last();
    // IDs 1 and 3 both match. The search starts at the top of the view and not at the cursor, so
    // it finds ID 1 although the cursor stood on ID 3.
    EXPECT_TRUE(table.Locate("Intensity", 1.0));
    EXPECT_EQ(CurrentId(table), 1);
    // Last had set Eof; a successful Locate clears it.
    EXPECT_FALSE(table.Eof());

    EXPECT_FALSE(table.Locate("ID", 17));
    EXPECT_EQ(CurrentId(table), 1);

    table.SetFilter("ID >= 2 AND ID <= 3");
    table.SetFiltered(true);
    table.Last();
    EXPECT_FALSE(table.Locate("ID", 0));  // hidden by the filter
    EXPECT_EQ(CurrentId(table), 3);
    EXPECT_TRUE(table.Locate("id", 2));
    EXPECT_EQ(table.CursorPosition(), 0u);
    // An unknown field is an error, whereas a value that is not found only returns false.
    EXPECT_THROW(table.Locate("Light", 2), EDatabaseError);
}

TEST(MemTable, PostMakesTheNewRowCurrentWhereverTheIndexPutsIt) {
    MemTable table;
    Fill(table, {1, 3});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    table.SetIndexName("IntDesc");
    table.Append();
    table.SetInteger(0, 2);
    // Zero is a real date value, so the required field counts as filled.
    table.SetDateTime(1, 0.0);
    table.SetSingle(2, 2.0f);
    EXPECT_EQ(table.AsSingle(2), 2.0f);  // the new row's values while appending
    table.Post();
    // Intensities 3, 2, 1 put the new row in the middle, and the cursor follows it to position 1.
    EXPECT_EQ(ViewIds(table), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(table.CursorPosition(), 1u);
}

TEST(MemTable, ReadingTheViewDoesNotMoveTheCursor) {
    MemTable table;
    Fill(table, {1, 2, 3});
    table.First();
    table.MoveBy(1);
    Recorder recorder(table);
    EXPECT_EQ(ViewIds(table), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(CurrentId(table), 1);
    EXPECT_TRUE(recorder.changes.empty());
    // One past the last of three positions. The exception is the standard one, not EDatabaseError.
    EXPECT_THROW(table.ViewRow(3), std::out_of_range);
}

TEST(MemTable, CopyTakesRowsAndIndexDefinitionsAndStandsAlone) {
    MemTable source;
    Fill(source, {3, 1, 2});
    source.AddIndexDef({"IntASC", "Intensity", false});
    source.SetIndexName("IntASC");
    source.Last();

    MemTable copy;
    // Index definitions are copied, but neither the active index nor the cursor: the copy starts
    // in posting order on its first row.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.IndexName(), "");
    EXPECT_EQ(ViewIds(copy), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(CurrentId(copy), 0);
    copy.SetIndexName("IntASC");
    EXPECT_EQ(ViewIds(copy), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(copy.FieldDef(1).DisplayFormat, "dd.mm.yyyy hh:nn:ss.z");

    source.EmptyDataSet();
    EXPECT_EQ(copy.RecordCount(), 3u);
    // Independence is checked both ways: emptying the source left the copy's rows alone, and this
    // change must not reach the source.
    copy.SetDisplayFormat(1, "hh:nn");
    EXPECT_EQ(source.FieldDef(1).DisplayFormat, "dd.mm.yyyy hh:nn:ss.z");
}

TEST(MemTable, CopyOfFieldDefinitionsKeepsRequiredMarksAndNoRows) {
    MemTable source;
    Fill(source, {3, 1, 2});
    source.AddIndexDef({"IntASC", "Intensity", false});
    MemTable topTen;
    // Field definitions alone carry the required marks and formats; rows and index definitions
    // stay behind.
    topTen.Rebuild(source.FieldDefs());
    EXPECT_EQ(topTen.FieldCount(), 4);
    EXPECT_EQ(topTen.RecordCount(), 0u);
    EXPECT_TRUE(topTen.IndexDefs().empty());
    topTen.Append();
    topTen.SetInteger(0, 1);
    EXPECT_THROW(topTen.Post(), EDatabaseError);  // "Date/Time" stayed required
}

TEST(MemTable, RebuildKeepsTheFilterSettingsAndDropsIndexes) {
    MemTable table;
    FillSortedAndFiltered(table, "ID >= 1 AND ID <= 1");
    // Goes through Rebuild. The filter stays on and applies to the new rows as they are posted,
    // leaving ID 1 visible, while the index has to be defined again.
    Fill(table, {4, 5, 6});
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_TRUE(table.IndexDefs().empty());
    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(ViewIds(table), (std::vector<int>{1}));
}

TEST(MemTable, ChangesWhileControlsAreDisabledArriveOnceAtTheOutermostEnable) {
    MemTable table;
    Fill(table, {1, 2, 3});
    table.AddIndexDef({"IntDesc", "Intensity", true});
    Recorder recorder(table);

    table.DisableControls();
    table.DisableControls();
    table.Next();
    table.SetIndexName("IntDesc");
    // Disabling is counted, so the first of two enables reports nothing yet.
    table.EnableControls();
    EXPECT_TRUE(recorder.changes.empty());
    table.Next();
    table.EnableControls();
    // The moves and the index switch are merged into one report that carries the flags of both.
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_TRUE(recorder.changes[0].Rows);
    EXPECT_TRUE(recorder.changes[0].Cursor);
    EXPECT_FALSE(recorder.changes[0].Fields);

    table.DisableControls();
    table.First();
    table.Prior();  // already there: nothing changed
    table.EnableControls();
    // If the count fell below zero here, the next DisableControls would only bring it back to zero
    // and notifications would stay on.
    table.EnableControls();  // unbalanced: ignored
    EXPECT_EQ(recorder.changes.size(), 2u);  // the First moved the cursor

    table.DisableControls();
    EXPECT_TRUE(table.ControlsDisabled());
    table.EnableControls();
    // A disable and enable pair with no change in between sends no report.
    EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST(MemTable, EachChangeIsReportedWithWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(MemTable&)> change;
        TTableChange expected;
    };
    const std::vector<Case> cases = {
        {"next", [](MemTable& t) { t.Next(); }, {.Cursor = true}},
        {"rebuild", [](MemTable& t) { t.Rebuild(ShockFields()); }, {.Fields = true, .Rows = true, .Cursor = true}},
        {"index", [](MemTable& t) { t.SetIndexName("IntDesc"); }, {.Rows = true, .Cursor = true}},
        {"filter on", [](MemTable& t) { t.SetFiltered(true); }, {.Rows = true, .Cursor = true}},
        {"empty", [](MemTable& t) { t.EmptyDataSet(); }, {.Rows = true, .Cursor = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        Fill(table, {1, 2, 3});
        table.AddIndexDef({"IntDesc", "Intensity", true});
        table.SetFilter("ID >= 1 AND ID <= 2");
        // Fill leaves the cursor on the last row posted, where Next could not move; from the first
        // row it can.
        table.First();
        Recorder recorder(table);
        c.change(table);
        // One call gives one report, even for a rebuild that changes fields, rows and cursor
        // together.
        ASSERT_EQ(recorder.changes.size(), 1u);
        EXPECT_EQ(recorder.changes[0].Fields, c.expected.Fields);
        EXPECT_EQ(recorder.changes[0].Rows, c.expected.Rows);
        EXPECT_EQ(recorder.changes[0].Cursor, c.expected.Cursor);
    }
}

TEST(MemTable, AListenerMayRemoveItselfWhileNotified) {
    MemTable table;
    Fill(table, {1, 2});
    int calls = 0;
    int id = 0;
    // The id is captured by reference because AddListener returns it only after the lambda has
    // been built.
    id = table.AddListener([&](const TTableChange&) {
        ++calls;
        // Removes the entry that is being called, so the table's notification loop has to survive
        // its listener list changing under it.
        table.RemoveListener(id);
    });
    table.Next();
    table.Prior();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace jov::platform
