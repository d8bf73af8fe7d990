// The main window's side of opening a file: the open entries (Open File,
// the command line, the backstage galleries and Browse), the load pipeline
// behind the window's OpenDataFile, the reader's WM_READFILE arriving
// through the window's MessageWindow, the loading panel and the boxes. The
// pipeline writes the load into the window's state, where the views see it;
// this class sets the window's own panels, groups and views around it. Every
// entry is refused, changing nothing, while a file loads.
//
// The panel is painted directly at most 25 times a second: the build runs on
// the GUI thread and pumps no events, so a text that comes sooner is kept and
// painted by a single-shot timer (or by the next text after the interval).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "viewer/uLoadPipeline.h"

namespace jov::viewer::app {

class TJovMainForm;

class TMainLoad final : public QObject, public ILoadWindow {
    Q_OBJECT
public:
    // Becomes a child of `form` and attaches itself to its open steps,
    // stop hook and message window.
    explicit TMainLoad(TJovMainForm& form);
    ~TMainLoad() override;

    TLoadPipeline& Pipeline() { return *pipeline_; }

    // The open entries.
    void actFileOpenExecute();
    void bvgcRecentDocumentsItemClick(const QString& hint);
    void bvgcCurrentFolderItemClick(const QString& galleryName, const QString& hint);
    void btnBrowsePathClick();

    void ShowProgress(std::string_view text, int position) override;
    void ShowErrorBox(const std::string& text) override;
    void ResetAfterFailedLoad() override;

signals:
    // The loading panel was just painted with a new text or position.
    void progressPainted();

private:
    void PrepareLoading();
    void AfterRecentLists(const std::string& file);
    void OnMessage(const platform::Message& message);
    void FileShown();
    void PaintProgress();
    // An open dialog started in `folder`; the chosen file or "".
    std::string AskForFile(const std::string& folder);
    void ErrorBox(const std::string& text);

    TJovMainForm& form_;
    std::string versionText_;
    std::unique_ptr<TLoadPipeline> pipeline_;
    QTimer progressTimer_;
    QElapsedTimer sinceLastPaint_;
    QString progressText_;
    int progressPosition_ = 0;
};

}  // namespace jov::viewer::app
