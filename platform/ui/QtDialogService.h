// The dialog service of one main window: real Qt dialogs, owned by the
// window, for the questions of platform/dialogs.h.
//
// A question asked on the GUI thread shows its dialog at once (modally) and
// the returned future is ready when the call returns: the asker goes on to
// wait for it, so queueing it behind the event loop would dead-lock. A
// question asked by a worker thread is queued to the GUI thread and shown
// there window-modal without a nested event loop; its future becomes ready
// when the user closes the dialog.
//
// Closing the window (it hides) or destroying it ends every wait with
// "cancelled" and closes the dialogs shown for workers; every question asked
// afterwards is cancelled at once. Around each dialog the mouse pointer is
// put back where it was (where the window system lets a program move it).
// File dialogs are Qt's own widgets, alike on every desktop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dialogs.h"

class QDialog;
class QWidget;

namespace jov::platform::ui {

// Qt's name filters ("JOV Datei (*.j420)") for Windows-style filters
// ("JOV Datei (*.j420)|*.j420", pairs joined by "|", masks by ";").
QStringList QtNameFilters(const std::string& filter);

class QtDialogService final : public QObject, public DialogService {
    Q_OBJECT
public:
    // Becomes a child of `window`, whose close or destruction ends it.
    explicit QtDialogService(QWidget* window);
    ~QtDialogService() override;

    std::future<TextAnswer> inputQuery(const TextQuery& query) override;
    std::future<TextAnswer> saveFileDialog(const SaveFileQuery& query) override;
    std::future<TextAnswer> openFileDialog(const OpenFileQuery& query) override;
    std::future<TextAnswer> folderDialog(const FolderQuery& query) override;
    std::future<MessageAnswer> messageBox(const MessageQuery& query) override;

    // Cancels every open question, closes the dialogs shown for workers and
    // cancels every later question. Call on the GUI thread.
    void cancelAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes a dialog (a child of the window) and reads its answer after it
    // closed with a QDialog result code.
    using MakeDialog = std::function<QDialog*(QWidget* window)>;
    template <typename Answer>
    using ReadAnswer = std::function<Answer(QDialog& dialog, int result)>;

    struct Pending {
        std::uint64_t id = 0;
        std::function<void()> cancel;  // answers "cancelled"
        QPointer<QDialog> dialog;      // while shown (GUI thread only)
    };

    template <typename Answer>
    std::future<Answer> ask(MakeDialog make, ReadAnswer<Answer> read);
    template <typename Answer, typename Promise>
    void showModal(std::uint64_t id, const MakeDialog& make, const ReadAnswer<Answer>& read, Promise promise);
    template <typename Answer, typename Promise>
    void showForWorker(std::uint64_t id, const MakeDialog& make, const ReadAnswer<Answer>& read, Promise promise);

    // Records the dialog shown for a question; false when the question was
    // cancelled meanwhile.
    bool attach(std::uint64_t id, QDialog* dialog);
    // Removes the question; true for the one caller that may answer it.
    bool take(std::uint64_t id);

    QPointer<QWidget> window_;
    std::mutex mutex_;  // guards closed_, nextId_ and pending_
    bool closed_ = false;
    std::uint64_t nextId_ = 1;
    std::vector<Pending> pending_;
};

}  // namespace jov::platform::ui
