/*
 * Turns each question into a factory that builds a Qt dialog and a reader that extracts its
 * answer, and passes both to ask. ask registers the question in pending_ and shows the dialog
 * through showModal or showForWorker, depending on the calling thread. A question's promise may be
 * set once, so whoever removes its entry from pending_ answers it: the closing dialog through
 * take, or cancelAll by swapping the list out. The mutex covers that bookkeeping and is not held
 * while a dialog is shown or an answer is set.
 */
#include "platform/ui/QtDialogService.h"

#include <QCursor>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "common/ucFiles.h"

namespace jov::platform::ui {
namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Puts the mouse pointer back where it was when the dialog opened.
class PointerKeeper {
public:
    PointerKeeper() : position_(QCursor::pos()) {}
    ~PointerKeeper() {
        // Skips the call when the pointer has not moved.
        if (QCursor::pos() != position_) QCursor::setPos(position_);
    }
    // A copy would put the pointer back a second time, at a later moment.
    PointerKeeper(const PointerKeeper&) = delete;
    PointerKeeper& operator=(const PointerKeeper&) = delete;

private:
    QPoint position_;
};

struct ButtonMapping {
    MessageButton button;
    QMessageBox::StandardButton qt;
};

// One table serves both directions, QtButton and OurButton, so a new button needs a single entry
// here.
constexpr std::array kButtons{
    ButtonMapping{MessageButton::Ok, QMessageBox::Ok},
    ButtonMapping{MessageButton::Cancel, QMessageBox::Cancel},
    ButtonMapping{MessageButton::Yes, QMessageBox::Yes},
    ButtonMapping{MessageButton::No, QMessageBox::No},
    ButtonMapping{MessageButton::Abort, QMessageBox::Abort},
    ButtonMapping{MessageButton::Retry, QMessageBox::Retry},
    ButtonMapping{MessageButton::Ignore, QMessageBox::Ignore},
};

QMessageBox::StandardButton QtButton(MessageButton button) {
    const auto it = std::find_if(kButtons.begin(), kButtons.end(), [&](const auto& m) { return m.button == button; });
    // NoButton is zero, so a button without an entry adds nothing when messageBox combines the
    // flags.
    return it == kButtons.end() ? QMessageBox::NoButton : it->qt;
}

MessageAnswer OurButton(QMessageBox::StandardButton button) {
    const auto it = std::find_if(kButtons.begin(), kButtons.end(), [&](const auto& m) { return m.qt == button; });
    if (it == kButtons.end()) return std::nullopt;
    return it->button;
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A save dialog that confirms only a name in an existing folder; for any
// other name it tells the user and stays open.
class ExistingFolderSaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // For /data/new/x.j420 with no folder /data/new, the warning appears and the return skips the
    // base accept, which leaves the dialog open with the typed name. Other input goes on to Qt's
    // own checks, such as the overwrite question.
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.first());
            // A folder typed as the name opens it: the base dialog does that.
            if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("The folder does not exist:\n%1\nChoose an existing folder.")
                                         .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

// A file dialog of Qt's own widgets (the native ones differ per desktop and
// cannot be driven by tests), opening in `folder`.
QFileDialog* MakeFileDialog(QFileDialog* dialog, const std::string& folder) {
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!folder.empty()) dialog->setDirectory(ToQt(folder));
    return dialog;
}

QFileDialog* MakeFileDialog(QWidget* window, const std::string& title, const std::string& folder) {
    return MakeFileDialog(new QFileDialog(window, ToQt(title)), folder);
}

TextAnswer ChosenFile(QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return std::nullopt;
    // The cast relies on this reader being paired with factories that build a QFileDialog.
    const QStringList files = static_cast<QFileDialog&>(dialog).selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first().toStdString();
}

}  // namespace

// "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", while "JOV Datei (*.j420)|*.j420" keeps its
// description, which already ends with the mask. Each pair gives one entry in the same order,
// which openFileDialog relies on for filterIndex. A description without a mask is passed on as it
// stands.
QStringList QtNameFilters(const std::string& filter) {
    QStringList result;
    if (filter.empty()) return result;
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = i + 1 < parts.size() ? parts[i + 1] : QString();
        const QString masks = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
        if (masks.isEmpty() || description.endsWith(QLatin1Char('(') + masks + QLatin1Char(')'))) {
            result << description;
        } else {
            result << description + QStringLiteral(" (") + masks + QLatin1Char(')');
        }
    }
    return result;
}

QtDialogService::QtDialogService(QWidget* window) : QObject(window), window_(window) {
    // The window is used at once, so it must not be null.
    window->installEventFilter(this);
}

QtDialogService::~QtDialogService() { cancelAll(); }

bool QtDialogService::eventFilter(QObject* watched, QEvent* event) {
    // A close hides the window (a close the window refuses does not);
    // minimising hides it only spontaneously, by the window system.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous()) cancelAll();
    // The event is only observed; the window still receives it.
    return QObject::eventFilter(watched, event);
}

void QtDialogService::cancelAll() {
    std::vector<Pending> open;
    {
        // closed_ is set and the list emptied under one lock, so a concurrent ask either sees
        // closed_ or has its entry in the swapped list.
        std::lock_guard lock(mutex_);
        closed_ = true;
        open.swap(pending_);
    }
    // Runs without the lock because reject() emits finished, whose handler calls take and locks
    // mutex_ again; std::mutex is not recursive. By then the entry is gone, so take returns false
    // and the promise is not set twice.
    for (auto& question : open) {
        question.cancel();
        if (question.dialog) question.dialog->reject();
    }
}

// A missing entry means the question was answered by cancelAll before its dialog came up; the
// caller then deletes the dialog unshown.
bool QtDialogService::attach(std::uint64_t id, QDialog* dialog) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return false;
    it->dialog = dialog;
    return true;
}

// Finding and erasing happen under one lock, so of two competing callers just one gets true.
// Setting a std::promise a second time would throw.
bool QtDialogService::take(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return false;
    pending_.erase(it);
    return true;
}

template <typename Answer>
std::future<Answer> QtDialogService::ask(MakeDialog make, ReadAnswer<Answer> read) {
    // Shared because both the cancel entry and the code showing the dialog hold it, and because
    // std::function needs copyable captures, which a bare promise is not.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    // The service lives on the GUI thread, so its own thread() is the one to compare with.
    const bool onGuiThread = QThread::currentThread() == thread();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return ReadyAnswer<Answer>(std::nullopt);
        id = nextId_++;
        // Registered before a dialog exists, so that cancelAll can also answer a question still
        // waiting in the event queue.
        pending_.push_back({id, [promise] { promise->set_value(std::nullopt); }, nullptr});
        // Posted under the lock: the destructor takes it before it returns,
        // and Qt drops the events of a destroyed object, so the task never
        // runs on a service that is gone.
        if (!onGuiThread) {
            QMetaObject::invokeMethod(
                this, [this, id, make = std::move(make), read = std::move(read), promise] {
                    showForWorker<Answer>(id, make, read, promise);
                },
                Qt::QueuedConnection);
        }
    }
    // Called after the lock is released, since attach and take lock mutex_ themselves. make and
    // read are still intact here: they are moved from only in the worker branch.
    if (onGuiThread) showModal<Answer>(id, make, read, promise);
    return future;
}

template <typename Answer, typename Promise>
void QtDialogService::showModal(std::uint64_t id, const MakeDialog& make, const ReadAnswer<Answer>& read,
                                Promise promise) {
    // A QPointer, because exec() runs a nested event loop in which the dialog can be destroyed
    // along with its parent window.
    QPointer<QDialog> dialog = make(window_);
    if (!attach(id, dialog)) {
        delete dialog;
        return;
    }
    const QPointer<QtDialogService> self(this);
    int result = QDialog::Rejected;
    {
        // The inner scope puts the pointer back as soon as exec() returns, before the answer is
        // read.
        PointerKeeper pointer;
        result = dialog->exec();
    }
    // The window (and with it this service, which cancelled the question)
    // may have gone while the dialog was up.
    if (self == nullptr) return;
    // The dialog was destroyed but the service lives, so the question may still be open and is
    // answered as cancelled.
    if (dialog == nullptr) {
        if (take(id)) promise->set_value(std::nullopt);
        return;
    }
    // Read while the dialog still exists; it is deleted before the promise is set, so the asker
    // continues with the dialog gone.
    Answer answer = read(*dialog, result);
    delete dialog;
    if (take(id)) promise->set_value(std::move(answer));
}

template <typename Answer, typename Promise>
void QtDialogService::showForWorker(std::uint64_t id, const MakeDialog& make, const ReadAnswer<Answer>& read,
                                    Promise promise) {
    if (window_ == nullptr) return;
    QDialog* dialog = make(window_);
    if (!attach(id, dialog)) {
        delete dialog;
        return;
    }
    // Shared so that the handler below can hold the non-copyable keeper until the dialog closes,
    // long after this function has returned.
    auto pointer = std::make_shared<PointerKeeper>();
    connect(dialog, &QDialog::finished, this, [this, id, read, promise, dialog, pointer](int result) mutable {
        // The handler holds the last reference, so this reset moves the pointer back now and not
        // when the connection is torn down.
        pointer.reset();
        Answer answer = read(*dialog, result);
        if (take(id)) promise->set_value(std::move(answer));
        // The dialog is still emitting finished, so it cannot be deleted on the spot.
        dialog->deleteLater();
    });
    dialog->open();  // window-modal, no nested event loop
}

std::future<TextAnswer> QtDialogService::inputQuery(const TextQuery& query) {
    return ask<TextAnswer>(
        [query](QWidget* window) -> QDialog* {
            auto* dialog = new QInputDialog(window);
            dialog->setInputMode(QInputDialog::TextInput);
            dialog->setWindowTitle(ToQt(query.caption));
            dialog->setLabelText(ToQt(query.prompt));
            dialog->setTextEchoMode(query.masked ? QLineEdit::Password : QLineEdit::Normal);
            dialog->setTextValue(ToQt(query.proposed));
            return dialog;
        },
        [](QDialog& dialog, int result) -> TextAnswer {
            // Cancel gives nullopt, whereas OK on an empty field gives an empty string; callers
            // can tell the two apart.
            if (result != QDialog::Accepted) return std::nullopt;
            return static_cast<QInputDialog&>(dialog).textValue().toStdString();
        });
}

std::future<TextAnswer> QtDialogService::saveFileDialog(const SaveFileQuery& query) {
    return ask<TextAnswer>(
        [query](QWidget* window) -> QDialog* {
            // The proposed path is used in two parts: the folder sets where the dialog opens, the
            // name is preselected further down.
            const std::string folder = common::FilePathWithDelim(query.proposedFile);
            auto* dialog = query.folderMustExist
                               ? MakeFileDialog(new ExistingFolderSaveDialog(window, ToQt(query.title)), folder)
                               : MakeFileDialog(window, query.title, folder);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            // Qt's option is the negative one, hence the inversion.
            dialog->setOption(QFileDialog::DontConfirmOverwrite, !query.confirmOverwrite);
            dialog->setNameFilters(QtNameFilters(query.filter));
            dialog->setDefaultSuffix(ToQt(query.defaultExt));
            const std::string name = common::FileNameOnly(query.proposedFile);
            if (!name.empty()) dialog->selectFile(ToQt(name));
            return dialog;
        },
        ChosenFile);
}

std::future<TextAnswer> QtDialogService::openFileDialog(const OpenFileQuery& query) {
    return ask<TextAnswer>(
        [query](QWidget* window) -> QDialog* {
            auto* dialog = MakeFileDialog(window, query.title, query.startFolder);
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setFileMode(QFileDialog::ExistingFile);
            const QStringList filters = QtNameFilters(query.filter);
            dialog->setNameFilters(filters);
            // filterIndex counts from 1, so 2 selects filters[1]. A value of 0 or one past the end
            // leaves Qt's own choice in place.
            if (query.filterIndex >= 1 && query.filterIndex <= filters.size()) {
                dialog->selectNameFilter(filters[query.filterIndex - 1]);
            }
            dialog->setDefaultSuffix(ToQt(query.defaultExt));
            return dialog;
        },
        ChosenFile);
}

std::future<TextAnswer> QtDialogService::folderDialog(const FolderQuery& query) {
    return ask<TextAnswer>(
        [query](QWidget* window) -> QDialog* {
            auto* dialog = MakeFileDialog(window, query.caption, query.startFolder);
            // ShowDirsOnly takes effect only in Directory mode, so the two settings belong
            // together.
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            return dialog;
        },
        ChosenFile);
}

std::future<MessageAnswer> QtDialogService::messageBox(const MessageQuery& query) {
    return ask<MessageAnswer>(
        [query](QWidget* window) -> QDialog* {
            auto* box = new QMessageBox(window);
            box->setWindowTitle(ToQt(query.caption));
            // Keeps Qt from reading markup into the text: a "<" in a file name is shown as typed.
            box->setTextFormat(Qt::PlainText);
            box->setText(ToQt(query.text));
            box->setIcon(QtIcon(query.icon));
            QMessageBox::StandardButtons buttons;
            for (MessageButton button : ButtonsOf(query.buttons)) buttons |= QtButton(button);
            box->setStandardButtons(buttons);
            // The default must be one of the buttons shown, and those have to be set first,
            // because Qt looks it up among the existing ones.
            if (query.buttons.contains(query.defaultButton)) box->setDefaultButton(QtButton(query.defaultButton));
            return box;
        },
        [](QDialog& dialog, int /*result*/) -> MessageAnswer {
            auto& box = static_cast<QMessageBox&>(dialog);
            // The answer comes from the clicked button, not from the result code. After a reject()
            // from cancelAll no button was clicked, which reads as cancelled.
            if (box.clickedButton() == nullptr) return std::nullopt;
            return OurButton(box.standardButton(box.clickedButton()));
        });
}

}  // namespace jov::platform::ui
