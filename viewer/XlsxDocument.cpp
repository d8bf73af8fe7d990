// TSheetDocument on libxlsxwriter.
//
// Debian's libxlsxwriter writes numbers with printf, which follows the C
// locale: under a German LC_NUMERIC (Qt calls setlocale) it would write
// "1,5" and no program could read the workbook. The document therefore
// holds the "C" locale on its thread (uselocale) from the creation of the
// workbook to its close.
//
// Several documents may be written at once, one per thread. libxlsxwriter
// shares little between workbooks: the names of its scratch files come from
// one unguarded counter (a clash only makes it try another name, as it
// creates them exclusively), and it turns the creation time into text
// through gmtime, whose result buffer is the whole process's. Workbooks
// written at the same time therefore record one creation time
// (TExportContext::WorkbooksCreated), so that whichever thread fills that
// buffer, it holds the same value.

#include <algorithm>
#include <array>
#include <clocale>
#include <locale.h>
#include <sys/resource.h>

#include <xlsxwriter.h>

#include "platform/folders.h"
#include "platform/format.h"
#include "viewer/uXlsxExport.h"

namespace jov::viewer {
namespace {

// Descriptors besides the sheets' temporary files: the program's own, the
// zip container and libxlsxwriter's packaging files.
constexpr rlim_t kSpareFiles = 64;

// The "C" locale on this thread for the lifetime of the object.
class ThreadCLocale {
public:
    ThreadCLocale() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (locale_ == static_cast<locale_t>(nullptr)) throw EExportError("Cannot select the C locale.");
        previous_ = uselocale(locale_);
    }
    ~ThreadCLocale() {
        uselocale(previous_);
        freelocale(locale_);
    }
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_;
};

// libxlsxwriter measures row heights in points at 96 dpi.
double PixelsToPoints(int pixels) { return pixels * 0.75; }

class XlsxDocument final : public TSheetDocument {
public:
    XlsxDocument(const std::string& fileName, int rowLimit, std::time_t created)
        : file_(fileName), rowLimit_(rowLimit) {
        folder_ = platform::FolderOf(fileName);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = folder_.data();
        // libxlsxwriter opens the file by name: the temporary file's own.
        openablePath_ = file_.OpenablePath();
        workbook_ = workbook_new_opt(openablePath_.c_str(), &options);
        if (workbook_ == nullptr) throw EExportError("Cannot create file \"" + fileName + "\".");
        if (created != 0) {
            lxw_doc_properties properties{};
            properties.created = created;
            Check(workbook_set_properties(workbook_, &properties));
        }
        CreateFormats();
    }

    ~XlsxDocument() override {
        if (workbook_ != nullptr) lxw_workbook_free(workbook_);
    }

    void AddSheet(const std::string& name) override {
        sheet_ = workbook_add_worksheet(workbook_, name.c_str());
        if (sheet_ == nullptr) Fail("Cannot add the sheet \"" + name + "\"");
    }

    void SetText(int row, int col, std::string_view text, TCellStyle style) override {
        text_.assign(text);
        Check(worksheet_write_string(Sheet(), Row(row), Col(col), text_.c_str(), format(style)));
    }

    void SetNumber(int row, int col, double value, TCellStyle style) override {
        Check(worksheet_write_number(Sheet(), Row(row), Col(col), value, format(style)));
    }

    void SetBlank(int row, int col, TCellStyle style) override {
        Check(worksheet_write_blank(Sheet(), Row(row), Col(col), format(style)));
    }

    void MergeText(int row, int firstCol, int lastCol, std::string_view text, TCellStyle style) override {
        text_.assign(text);
        Check(worksheet_merge_range(Sheet(), Row(row), Col(firstCol), Row(row), Col(lastCol), text_.c_str(),
                                    format(style)));
    }

    void SetRowHeight(int row, int pixels) override {
        Check(worksheet_set_row(Sheet(), Row(row), PixelsToPoints(pixels), nullptr));
    }

    void SetColumnWidth(int firstCol, int lastCol, int pixels) override {
        Check(worksheet_set_column_pixels(Sheet(), Col(firstCol), Col(lastCol), static_cast<std::uint32_t>(pixels),
                                          nullptr));
    }

    void FreezeRows(int rows) override { worksheet_freeze_panes(Sheet(), Row(rows), 0); }

    int RowLimit() const override { return rowLimit_; }

    void Save() override {
        lxw_workbook* workbook = workbook_;
        workbook_ = nullptr;
        const lxw_error error = workbook_close(workbook);
        if (error != LXW_NO_ERROR) Fail(lxw_strerror(error));
        file_.Commit();
    }

private:
    void CreateFormats() {
        for (std::size_t index = 0; index < formats_.size(); ++index) {
            lxw_format* format = workbook_add_format(workbook_);
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            switch (static_cast<TCellStyle>(index)) {
                case TCellStyle::LabelLeft:
                case TCellStyle::LabelRight:
                    format_set_font_size(format, 12);
                    format_set_align(format, static_cast<TCellStyle>(index) == TCellStyle::LabelLeft
                                                 ? LXW_ALIGN_LEFT
                                                 : LXW_ALIGN_RIGHT);
                    break;
                case TCellStyle::Header:
                    format_set_align(format, LXW_ALIGN_CENTER);
                    format_set_bold(format);
                    format_set_font_color(format, LXW_COLOR_WHITE);
                    format_set_pattern(format, LXW_PATTERN_SOLID);
                    format_set_bg_color(format, LXW_COLOR_BLUE);
                    format_set_fg_color(format, LXW_COLOR_BLUE);
                    break;
                case TCellStyle::Number:
                case TCellStyle::BorderedText:
                case TCellStyle::DateTime:
                    format_set_align(format, LXW_ALIGN_CENTER);
                    format_set_border(format, LXW_BORDER_THIN);
                    format_set_border_color(format, LXW_COLOR_BLACK);
                    break;
            }
            formats_[index] = format;
        }
    }

    lxw_format* format(TCellStyle style) const { return formats_[static_cast<std::size_t>(style)]; }

    lxw_worksheet* Sheet() const {
        if (sheet_ == nullptr) throw EExportError("No sheet to write to.");
        return sheet_;
    }

    static lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row); }
    static lxw_col_t Col(int col) { return static_cast<lxw_col_t>(col); }

    void Check(lxw_error error) {
        if (error != LXW_NO_ERROR) Fail(lxw_strerror(error));
    }

    [[noreturn]] void Fail(const std::string& reason) {
        throw EExportError("Cannot write file \"" + file_.Target() + "\". " + reason);
    }

    ThreadCLocale locale_;  // first in, last out: held until the workbook is gone
    AtomicFileWriter file_;
    std::string openablePath_;
    std::string folder_;
    int rowLimit_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::array<lxw_format*, 6> formats_{};
    std::string text_;
};

}  // namespace

void EnsureOpenFilesFor(int sheetCount) {
    const rlim_t needed = static_cast<rlim_t>(std::max(sheetCount, 0)) + kSpareFiles;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        throw EExportError("The workbook needs " + platform::IntToStr(sheetCount) +
                           " sheets, each with a file open while it is written, but only " +
                           platform::IntToStr(static_cast<std::int64_t>(limit.rlim_max)) +
                           " files may be open at once.");
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        throw EExportError("The workbook needs " + platform::IntToStr(sheetCount) +
                           " sheets, but the limit of open files cannot be raised.");
    }
}

int OpenSheetRoom(int openFiles) {
    const rlim_t wanted = static_cast<rlim_t>(std::max(openFiles, 0)) + kSpareFiles;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return openFiles;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return openFiles;
    return static_cast<int>(limit.rlim_cur > kSpareFiles ? limit.rlim_cur - kSpareFiles : 0);
}

std::unique_ptr<TSheetDocument> OpenXlsxDocument(const std::string& fileName, int sheetCount, int rowLimit) {
    return OpenXlsxDocumentCreatedAt(fileName, sheetCount, rowLimit, 0);
}

std::unique_ptr<TSheetDocument> OpenXlsxDocumentCreatedAt(const std::string& fileName, int sheetCount, int rowLimit,
                                                          std::time_t created) {
    EnsureOpenFilesFor(sheetCount);
    return std::make_unique<XlsxDocument>(fileName, rowLimit, created);
}

}  // namespace jov::viewer
