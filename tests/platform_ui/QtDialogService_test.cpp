// Real dialogs of the window's dialog service, driven as a user would: a
// worker's question shown without blocking the GUI thread, a question on
// the GUI thread shown at once, and the window's close ending every wait.
#include "platform/ui/QtDialogService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"

namespace jov::platform::ui {
namespace {

// An upper limit for a failing test, not a delay: the waits return as soon as their condition
// holds.
constexpr int kWaitMs = 5000;

// The first visible dialog of type T of the window, or nullptr.
template <typename T>
T* ShownDialog(QWidget& window) {
    // Searches the window's descendants at any depth and skips hidden dialogs, for instance one
    // that is closed but not yet deleted.
    for (T* dialog : window.findChildren<T*>()) {
        if (dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Runs `drive` on the dialog of type T as soon as it shows, from the event
// loop (the dialog may run its own modal loop).
// The returned driver may be deleted when the dialog is not expected after all.
template <typename T>
QPointer<QTimer> DriveWhenShown(QWidget& window, std::function<void(T&)> drive) {
    // A child of the window, so a driver whose dialog did not appear ends with the window at the
    // latest.
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, timer, [&window, timer, drive] {
        if (T* dialog = ShownDialog<T>(window)) {
            // Stopped before `drive` runs, because `drive` may enter a further event loop in which
            // the timer would fire again and drive the same dialog twice.
            timer->stop();
            // The timer is still inside its own signal here, so it cannot be deleted directly.
            timer->deleteLater();
            drive(*dialog);
        }
    });
    timer->start(5);
    // Returned as a QPointer, which turns null once the timer has deleted itself; deleting through
    // it later is then harmless.
    return timer;
}

// A worker that asks one question and waits for the answer.
class Asker {
public:
    // The thread starts in this initializer. It copies the query, which would otherwise be gone
    // when the constructor returns, and refers to the service, which must outlive the thread.
    Asker(DialogService& service, TextQuery query)
        : thread_([this, &service, query] {
              // Written before the flag, so a thread that sees done_ set also sees the finished
              // answer.
              answer_ = AskAndWait(service, query);
              done_ = true;
          }) {}
    ~Asker() { join(); }
    // Blocks without running the event loop. On the GUI thread, call it just when the answer needs
    // no dialog or has already been given.
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // Runs the event loop while it waits, so the dialog goes on working. Read answer() after this
    // returned true or after join().
    bool waitDone() { return QTest::qWaitFor([this] { return done_.load(); }, kWaitMs); }
    const TextAnswer& answer() const { return answer_; }

private:
    // A start value that is neither text from a dialog nor nullopt, so an answer that was not
    // written cannot pass for a cancelled one.
    TextAnswer answer_ = "untouched";
    std::atomic<bool> done_{false};
    // Declared last on purpose: members are built in this order, so the answer and the flag exist
    // before the thread touches them.
    std::thread thread_;
};

class QtDialogServiceTest : public ::testing::Test {
protected:
    QtDialogServiceTest() {
        window.resize(640, 480);
        window.setWindowTitle("JOV420");
        window.show();
    }
    QMainWindow window;
    // Built after the window it is given, and not deleted by the fixture.
    QtDialogService* service = new QtDialogService(&window);
};

const TextQuery kPinQuery{"Set PIN", "PIN:", "5555", true};

TEST_F(QtDialogServiceTest, AWorkersPinIsTypedIntoAMaskedDialog) {
    Asker worker(*service, kPinQuery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownDialog<QInputDialog>(window) != nullptr; }, kWaitMs));
    auto* dialog = ShownDialog<QInputDialog>(window);
    EXPECT_EQ(dialog->windowTitle(), "Set PIN");
    EXPECT_EQ(dialog->labelText(), "PIN:");
    EXPECT_TRUE(dialog->isModal());
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->text(), "5555");

    // The typed digits replace the preset text; without the selection they would be added to
    // "5555".
    edit->selectAll();
    QTest::keyClicks(edit, "4711");
    EXPECT_FALSE(jov::test::SaveScreenshot(*dialog, "dialog_masked_pin").isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(worker.waitDone());
    EXPECT_EQ(worker.answer(), TextAnswer("4711"));
}

TEST_F(QtDialogServiceTest, AnUnmaskedQueryShowsItsText) {
    Asker worker(*service, {"Name", "Name:", "abc", false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownDialog<QInputDialog>(window) != nullptr; }, kWaitMs));
    auto* edit = ShownDialog<QInputDialog>(window)->findChild<QLineEdit*>();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(worker.waitDone());
    EXPECT_EQ(worker.answer(), std::nullopt);
}

TEST_F(QtDialogServiceTest, ClosingTheWindowCancelsTheWorkersWaitAndItsDialog) {
    Asker worker(*service, kPinQuery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownDialog<QInputDialog>(window) != nullptr; }, kWaitMs));
    window.close();
    ASSERT_TRUE(worker.waitDone());
    EXPECT_EQ(worker.answer(), std::nullopt);
    // The answer arrives before the dialog object is gone, so its deletion is awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<QInputDialog*>().isEmpty(); }, kWaitMs));

    // Later questions, from a worker or the GUI thread, are cancelled at once.
    Asker late(*service, kPinQuery);
    // Joins without an event loop, which works just because a closed window's service answers by
    // itself; a question that still needed the GUI thread would hang here.
    late.join();
    EXPECT_EQ(late.answer(), std::nullopt);
    EXPECT_EQ(AskAndWait(*service, kPinQuery), std::nullopt);
    // Gives a dialog queued by mistake the time to appear.
    QTest::qWait(20);
    EXPECT_TRUE(window.findChildren<QInputDialog*>().isEmpty());
}

TEST_F(QtDialogServiceTest, ClosingTheWindowEndsADialogShownOnTheGuiThread) {
    // The timer fires inside the dialog's own loop, so the window closes while the first
    // AskAndWait below is still running. The second call has no driver left and must return by
    // itself.
    DriveWhenShown<QInputDialog>(window, [&](QInputDialog&) { window.close(); });
    EXPECT_EQ(AskAndWait(*service, kPinQuery), std::nullopt);
    EXPECT_EQ(AskAndWait(*service, kPinQuery), std::nullopt);
}

TEST(QtDialogServiceLifetime, AWindowDeletedWhileItsDialogIsUpCancelsTheQuestion) {
    QPointer<QMainWindow> window = new QMainWindow;
    window->show();
    auto* service = new QtDialogService(window);
    // The deletion takes place in the dialog's loop, so window, service and dialog disappear while
    // inputQuery is still on the stack.
    DriveWhenShown<QInputDialog>(*window, [&](QInputDialog&) { window->deleteLater(); });
    auto future = service->inputQuery(kPinQuery);
    // The future keeps its own result, so it can be read although the service is gone. The service
    // pointer must not be used from here on.
    EXPECT_EQ(future.get(), std::nullopt);
    EXPECT_TRUE(window.isNull());
}

TEST(QtDialogServiceLifetime, DestroyingTheWindowCancelsAQuestionNotShownYet) {
    auto window = std::make_unique<QMainWindow>();
    auto* service = new QtDialogService(window.get());
    std::future<TextAnswer> pending;
    // The worker just leaves its question. Joining it at once, without running events, makes sure
    // that the dialog has not been shown when the window goes.
    std::thread([&] { pending = service->inputQuery(kPinQuery); }).join();
    window.reset();  // before the GUI thread came to the question
    // An answer of nullopt means that the promise was kept; a promise merely destroyed would make
    // get() throw.
    EXPECT_EQ(pending.get(), std::nullopt);
    QTest::qWait(20);  // the queued task went with the service
}

TEST_F(QtDialogServiceTest, SaveDialogOnTheGuiThreadShowsAtOnceAndKeepsExistingFilesUnasked) {
    const QTemporaryDir temporary;
    const QString folder = temporary.path();
    std::ofstream((folder + "/old.j420").toStdString()) << "x";

    struct Row {
        const char* name;
        QString typed;
        bool confirmOverwrite;
        QString chosen;
    };
    // Neither name has an extension. "left" becomes "left.j420", and "old" becomes the existing
    // "old.j420", so the suffix is added before the file is looked up.
    const Row rows[] = {
        {"new name gets the default extension", "left", false, folder + "/left.j420"},
        {"existing name taken without asking", "old", false, folder + "/old.j420"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool asked = false;
        DriveWhenShown<QFileDialog>(window, [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !row.confirmOverwrite);
            EXPECT_EQ(dialog.directory().absolutePath(), folder);
            EXPECT_EQ(dialog.nameFilters(), QStringList{"JOV Datei (*.j420)"});
            EXPECT_EQ(dialog.defaultSuffix(), "j420");
            EXPECT_EQ(dialog.windowTitle(), "Auslesen speichern");
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // The path in the query is split: its folder opens in the dialog and its last part is
            // the suggested name.
            EXPECT_EQ(name->text(), "M_1.j420");
            name->setText(row.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Not expected to fire. If an overwrite question does appear, rejecting it ends its modal
        // loop, so the test fails at `asked` instead of hanging.
        const QPointer<QTimer> overwriteDriver = DriveWhenShown<QMessageBox>(window, [&](QMessageBox& box) {
            asked = true;
            box.reject();
        });
        const SaveFileQuery query{(folder + "/M_1.j420").toStdString(), "JOV Datei (*.j420)|*.j420", "j420",
                                  row.confirmOverwrite, "Auslesen speichern"};
        auto future = service->saveFileDialog(query);
        // On the GUI thread the call returns after the dialog has closed, so the answer is there
        // without any wait.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(future.get(), TextAnswer(row.chosen.toStdString()));
        EXPECT_FALSE(asked);
        // The driver refers to variables of this pass of the loop, so it must not live on into the
        // next one.
        delete overwriteDriver.data();
    }
}

// A save dialog told that the folder must exist refuses a name in a folder
// that does not: it says so and stays open for another name.
TEST_F(QtDialogServiceTest, SaveDialogForAnExistingFolderRefusesAMissingOne) {
    const QTemporaryDir temporary;
    const QString folder = temporary.path();
    QString warning;
    bool stayedOpen = false;
    DriveWhenShown<QFileDialog>(window, [&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // The warning runs its own loop inside the file dialog.
        DriveWhenShown<QMessageBox>(dialog, [&](QMessageBox& box) {
            warning = box.text();
            jov::test::SaveScreenshot(box, QStringLiteral("save_dialog_missing_folder"));
            box.accept();
        });
        name->setText("missing/left");
        QTest::keyClick(name, Qt::Key_Return);
        // Read after the warning has gone: a refusal must leave the file dialog up, ready for the
        // second name.
        stayedOpen = dialog.isVisible();
        name->setText("left");
        QTest::keyClick(name, Qt::Key_Return);
    });
    SaveFileQuery query{(folder + "/M_1.j420").toStdString(), "JOV Datei (*.j420)|*.j420", "j420", false, ""};
    query.folderMustExist = true;
    EXPECT_EQ(service->saveFileDialog(query).get(), TextAnswer((folder + "/left.j420").toStdString()));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(folder + "/missing"))) << warning.toStdString();
    // Refusing must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
}

TEST_F(QtDialogServiceTest, SaveDialogAsksBeforeOverwritingWhenTold) {
    const QTemporaryDir temporary;
    const QString folder = temporary.path();
    std::ofstream((folder + "/old.csv").toStdString()) << "x";
    bool asked = false;
    DriveWhenShown<QFileDialog>(window, [&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        name->setText("old.csv");
        // The overwrite question runs its own loop inside the file dialog.
        DriveWhenShown<QMessageBox>(dialog, [&](QMessageBox& box) {
            asked = true;
            box.button(QMessageBox::Yes)->click();
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    // A path that ends in a slash names just the folder, so no file name is suggested and the
    // driver types one.
    const SaveFileQuery query{(folder + "/").toStdString(), "Text (*.csv)|*.csv", "csv", true, ""};
    EXPECT_EQ(service->saveFileDialog(query).get(), TextAnswer((folder + "/old.csv").toStdString()));
    EXPECT_TRUE(asked);
}

TEST_F(QtDialogServiceTest, OpenAndFolderDialogsStartWhereTheyAreTold) {
    const QString folder = QDir::tempPath();
    DriveWhenShown<QFileDialog>(window, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(dialog.selectedNameFilter(), "JOV Shock file (*.jshock)");
        EXPECT_EQ(dialog.windowTitle(), "Open");
        dialog.reject();
    });
    // The 2 picks the filter counting from 1: of the two label and pattern pairs it selects the
    // second, which the driver expects as the selected filter.
    const OpenFileQuery open{"Open", folder.toStdString(), "JOV420 file|*.j420|JOV Shock file|*.jshock", 2, "j420"};
    EXPECT_EQ(service->openFileDialog(open).get(), std::nullopt);

    DriveWhenShown<QFileDialog>(window, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog.windowTitle(), "Verzeichnis wählen");
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        name->setText(folder);
        QTest::keyClick(name, Qt::Key_Return);
    });
    const auto chosen = service->folderDialog({"Verzeichnis wählen", folder.toStdString()}).get();
    ASSERT_TRUE(chosen.has_value());
    // Compared as absolute paths, so a difference in notation such as a trailing slash does not
    // matter.
    EXPECT_EQ(QDir(QString::fromStdString(*chosen)).absolutePath(), QDir(folder).absolutePath());
}

TEST_F(QtDialogServiceTest, MessageBoxEnterPressesTheDefaultButton) {
    struct Row {
        MessageButtons buttons;
        MessageButton defaultButton;
    };
    // The first two rows have the same buttons and different defaults, so Enter must follow the
    // query and not the position or role of a button.
    const Row rows[] = {
        {MessageButton::Yes | MessageButton::No, MessageButton::No},
        {MessageButton::Yes | MessageButton::No, MessageButton::Yes},
        {MessageButton::Ok | MessageButton::Cancel, MessageButton::Cancel},
        {MessageButton::Abort | MessageButton::Retry | MessageButton::Ignore, MessageButton::Retry},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.defaultButton));
        DriveWhenShown<QMessageBox>(window, [&](QMessageBox& box) {
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            // Plain text keeps the "<b>" in the message visible as typed, so text from outside,
            // such as a file name, cannot turn into formatting.
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.text(), "<b>Datei</b> löschen?");
            EXPECT_EQ(box.buttons().size(), static_cast<qsizetype>(ButtonsOf(row.buttons).size()));
            QTest::keyClick(&box, Qt::Key_Return);
        });
        const MessageQuery query{"JOV420", "<b>Datei</b> löschen?", MessageIcon::Question, row.buttons,
                                 row.defaultButton};
        EXPECT_EQ(service->messageBox(query).get(), MessageAnswer(row.defaultButton));
    }
}

TEST(QtNameFilters, WindowsFiltersBecomeQtFilters) {
    struct Row {
        std::string filter;
        QStringList qt;
    };
    // Labels and patterns alternate between the bars. Semicolons in a pattern become spaces, and
    // the pattern is added in brackets unless the label already ends with it in that form:
    // "(*.j420)" is not repeated, while "(*.bmp;*.jpg)" differs from "(*.bmp *.jpg)" and gets the
    // second bracket.
    const Row rows[] = {
        {"JOV Datei (*.j420)|*.j420", {"JOV Datei (*.j420)"}},
        {"JOV420 file|*.j420|JOV Shock file|*.jshock", {"JOV420 file (*.j420)", "JOV Shock file (*.jshock)"}},
        {"Bilder|*.bmp;*.jpg", {"Bilder (*.bmp *.jpg)"}},
        {"Bilder (*.bmp;*.jpg)|*.bmp;*.jpg", {"Bilder (*.bmp;*.jpg) (*.bmp *.jpg)"}},
        {"Alle Dateien (*.*)|*.*", {"Alle Dateien (*.*)"}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        EXPECT_EQ(QtNameFilters(row.filter), row.qt);
    }
}

}  // namespace
}  // namespace jov::platform::ui
