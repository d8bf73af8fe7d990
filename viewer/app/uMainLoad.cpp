/*
 * Turns the open entries of the main window into one load and keeps the window in step with it. An
 * entry checks that its path still exists or asks for a file, then hands the path to the form's
 * OpenFromEntry; the form calls back PrepareLoading and AfterRecentLists, and the latter starts
 * the pipeline. From then on control returns through window messages: OnMessage feeds them to the
 * pipeline, which reports back through ShowProgress, ShowErrorBox and ResetAfterFailedLoad. A load
 * ends in FileShown or in ResetAfterFailedLoad, and both undo what PrepareLoading did to the open
 * button and the loading panel.
 */
#include "viewer/app/uMainLoad.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <filesystem>

#include "common/ucWinTools.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uReadFileThread.h"
#include "platform/folders.h"
#include "platform/ui/Backstage.h"
#include "platform/ui/FileNames.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/Ribbon.h"
#include "viewer/app/uMain.h"

namespace jov::viewer::app {

namespace {

// Label and pattern alternate, so the file dialog's filter index 1 selects *.j420 and 2 selects
// *.jshock.
constexpr const char* kOpenFilter = "JOV420 file|*.j420|JOV Shock file|*.jshock";
constexpr const char* kFileGone = "File no longer exists at that location!";
constexpr const char* kFolderGone = "Folder no longer exists at that location!";
// At most 25 paints of the loading panel a second.
constexpr int kProgressPaintMs = 40;

bool FileExists(const std::string& name) {
    std::error_code error;
    // With an error_code a failed lookup, such as a drive that cannot be reached, gives false
    // instead of throwing. A directory of that name gives false as well.
    return std::filesystem::is_regular_file(name, error);
}

bool FolderExists(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_directory(name, error);
}

}  // namespace

// The members are constructed in the order the header declares them. versionText_ must stay ahead
// of pipeline_, which is given it, and the timer and the progress fields come after, so the
// pipeline's constructor must not call back into this object.
TMainLoad::TMainLoad(TJovMainForm& form)
    : QObject(&form),
      form_(form),
      versionText_(common::GetFileVersionText(platform::ProgramPath())),
      pipeline_(std::make_unique<TLoadPipeline>(*this, form.MessageWindow()->handle(), form.State(),
                                                form.Settings(), versionText_)) {
    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, &TMainLoad::PaintProgress);
    connect(form.MessageWindow(), &platform::ui::MessageWindow::received, this, &TMainLoad::OnMessage);
    form.SetOpenDataFileSteps({.PrepareLoading = [this] { PrepareLoading(); },
                               .AfterRecentLists = [this](const std::string& file) { AfterRecentLists(file); }});
    form.SetStopHook([this] { pipeline_->StopReading(); });
    connect(form.actFileOpen, &QAction::triggered, this, &TMainLoad::actFileOpenExecute);
    platform::ui::Backstage* backstage = form.Backstage();
    connect(backstage->gallery("bvgcRecentDocuments"), &platform::ui::BackstageGallery::itemClicked, this,
            &TMainLoad::bvgcRecentDocumentsItemClick);
    // Both folder galleries share one handler, which needs the gallery's name to drop a vanished
    // folder from the right list. The captured pointer outlives the loop because it points to a
    // string literal.
    for (const char* name : {"bvgcRecentPaths", "bvgcCurrentFolder"}) {
        connect(backstage->gallery(name), &platform::ui::BackstageGallery::itemClicked, this,
                [this, name](const QString& hint) { bvgcCurrentFolderItemClick(QString::fromLatin1(name), hint); });
    }
    connect(backstage, &platform::ui::Backstage::browseClicked, this, &TMainLoad::btnBrowsePathClick);
}

// The reader is joined before the pipeline and the window go.
TMainLoad::~TMainLoad() { pipeline_->StopReading(); }

std::string TMainLoad::AskForFile(const std::string& folder) {
    // The combo box counts from 0 and the dialog's filters from 1: item 1 becomes filter 2.
    // Without the combo box the first filter is used.
    const int filterIndex = form_.cmbSettingsDefFileFilter ? form_.cmbSettingsDefFileFilter->currentIndex() + 1 : 1;
    platform::OpenFileQuery query;
    query.startFolder = folder;
    query.filter = kOpenFilter;
    query.filterIndex = filterIndex;
    const platform::TextAnswer answer = form_.Dialogs().openFileDialog(query).get();
    // get() holds the caller until the dialog is answered. No answer becomes "", which the callers
    // take as "open nothing".
    return answer.value_or(std::string());
}

void TMainLoad::ErrorBox(const std::string& text) {
    form_.Dialogs().messageBox({.caption = kBoxCaption, .text = text, .icon = platform::MessageIcon::Error}).wait();
}

void TMainLoad::actFileOpenExecute() {
    if (form_.State().IsLoading()) return;
    const std::string file = AskForFile(datafile::LastFileDir);
    if (!file.empty()) form_.OpenFromEntry(file);
}

// The gallery hint is both the path to open and the key of the entry. A file that is gone loses
// its entry after the box, and the backstage stays up so that another one can be picked.
void TMainLoad::bvgcRecentDocumentsItemClick(const QString& hint) {
    if (form_.State().IsLoading()) return;
    const std::string file = platform::ui::PathFromQt(hint);
    if (!FileExists(file)) {
        ErrorBox(kFileGone);
        TRecentGallery& gallery = form_.RecentDocuments().Documents();
        gallery.Remove(gallery.IndexOfHint(file));
        form_.ShowRecentGalleries();
        return;
    }
    form_.Backstage()->dismiss();
    form_.OpenFromEntry(file);
}

void TMainLoad::bvgcCurrentFolderItemClick(const QString& galleryName, const QString& hint) {
    if (form_.State().IsLoading()) return;
    const std::string folder = platform::ui::PathFromQt(hint);
    if (!FolderExists(folder)) {
        ErrorBox(kFolderGone);
        TRecentDocuments& recent = form_.RecentDocuments();
        // A name other than bvgcRecentPaths means the current folder list, which is also the name
        // Browse passes.
        TRecentGallery& gallery =
            galleryName == QLatin1String("bvgcRecentPaths") ? recent.Folders() : recent.CurrentFolder();
        gallery.Remove(gallery.IndexOfHint(folder));
        form_.ShowRecentGalleries();
        return;
    }
    const std::string file = AskForFile(folder);
    // A cancelled dialog leaves the backstage as it was; it is dismissed once there is a file to
    // open.
    if (file.empty()) return;
    form_.Backstage()->dismiss();
    form_.OpenFromEntry(file);
}

void TMainLoad::btnBrowsePathClick() {
    const TRecentGallery& current = form_.RecentDocuments().CurrentFolder();
    // Browse acts as a click on the first current folder. With no such item the path is empty,
    // FolderExists refuses it and the user gets the folder box instead of a dialog.
    const QString folder = current.Empty() ? QString() : platform::ui::PathToQt(current.Items().front().Hint);
    bvgcCurrentFolderItemClick(QStringLiteral("bvgcCurrentFolder"), folder);
}

void TMainLoad::PrepareLoading() {
    form_.actFileOpen->setEnabled(false);
    form_.SetDockPanels({});
    for (const char* group : {"btngrpNavigator", "btngrpView", "btngrpLayout", "btngrpShock"}) {
        form_.Ribbon()->setGroupVisible(group, false);
    }
    form_.actSetViewOverview->setEnabled(false);
    form_.actSetViewShock->setEnabled(false);
    form_.centralStack_->setCurrentWidget(form_.WellcomePanel);
    form_.cxProgressBar1->setRange(0, 9);
    form_.pnlLoading->show();
    // The loading panel is a sibling of the stack's pages, not a page itself, so it has to be
    // raised above the welcome page that was just made current.
    form_.pnlLoading->raise();
    ShowProgress("Reading file data...", 0);
}

void TMainLoad::AfterRecentLists(const std::string& file) {
    if (!pipeline_->OpenDataFile(file)) return;
    form_.setWindowTitle(QString::fromStdString(pipeline_->Caption()));
}

void TMainLoad::OnMessage(const platform::Message& message) {
    if (message.msg != datafile::WM_READFILE) return;
    // Taken before the pipeline handles the message, since handling may change the state.
    // Comparing before and after finds the one message that completes the load, so a later
    // WM_READFILE does not run FileShown again.
    const bool wasLoading = pipeline_->IsLoading();
    // A failed load resets the window itself, before its box.
    pipeline_->WMReadFileThread(message.wParam, message.lParam);
    if (wasLoading && pipeline_->State() == TLoadState::Shown) FileShown();
}

// The views have taken the file from the state; the window shows them.
void TMainLoad::FileShown() {
    // A text still waiting for the timer is dropped, as its panel is about to disappear.
    progressTimer_.stop();
    form_.pnlLoading->hide();
    form_.setWindowTitle(QString::fromStdString(pipeline_->Caption()));
    form_.actFileOpen->setEnabled(true);
    // Without all three acceleration channels there is no shock to show.
    form_.actSetViewShock->setEnabled(form_.State().ShockViewAvailable());
    // btngrpShock is left hidden here, because it belongs to the Shock view alone.
    for (const char* group : {"btngrpNavigator", "btngrpView", "btngrpLayout"}) {
        form_.Ribbon()->setGroupVisible(group, true);
    }
    if (pipeline_->Choices().OpenInShockView) {
        form_.actSetViewShockExecute();
    } else {
        form_.actSetViewOverviewExecute();
    }
}

// Back to the window of no file, as at the start: welcome page, no view,
// no view's groups, contexts or panels, the open button enabled.
void TMainLoad::ResetAfterFailedLoad() {
    progressTimer_.stop();
    form_.pnlLoading->hide();
    for (const char* group : {"btngrpNavigator", "btngrpView", "btngrpLayout", "btngrpShock"}) {
        form_.Ribbon()->setGroupVisible(group, false);
    }
    form_.ResetViewActions();
    form_.actSetViewShock->setEnabled(false);
    form_.SetDockPanels({});
    form_.centralStack_->setCurrentWidget(form_.WellcomePanel);
    form_.setWindowTitle(QString::fromStdString(pipeline_->Caption()));
    form_.actFileOpen->setEnabled(true);
}

void TMainLoad::ShowProgress(std::string_view text, int position) {
    progressText_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    progressPosition_ = position;
    // The first text is painted at once, as the clock has not started. If the last paint was 15 ms
    // ago, the timer is set to the remaining 25 ms; further texts before it fires just replace the
    // stored one, so the latest is what gets painted.
    if (!sinceLastPaint_.isValid() || sinceLastPaint_.elapsed() >= kProgressPaintMs) {
        PaintProgress();
    } else if (!progressTimer_.isActive()) {
        progressTimer_.start(kProgressPaintMs - static_cast<int>(sinceLastPaint_.elapsed()));
    }
}

// Paints the panel now (no events pumped: the build runs on this thread).
void TMainLoad::PaintProgress() {
    // A direct paint also covers a delayed one still pending, which would otherwise repeat it.
    progressTimer_.stop();
    sinceLastPaint_.start();
    form_.PnlLoadingMsg->setText(progressText_);
    // The bar draws no text; assistive tools hear the step it stands for.
    form_.cxProgressBar1->setAccessibleName(progressText_);
    form_.cxProgressBar1->setAccessibleDescription(progressText_);
    form_.cxProgressBar1->setValue(progressPosition_);
    // repaint() draws before it returns. update() would wait for the event loop, which does not
    // run during the build.
    if (form_.pnlLoading->isVisible()) form_.pnlLoading->repaint();
    emit progressPainted();
}

// The pipeline has reset itself already; the panel goes before the box.
void TMainLoad::ShowErrorBox(const std::string& text) {
    form_.pnlLoading->hide();
    ErrorBox(text);
}

}  // namespace jov::viewer::app
