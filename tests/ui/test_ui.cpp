// Application helpers on real (offscreen) windows: active form tracking and message boxes over the
// reference form, the exception display, the dynamic form host and the open-file dialog.
#include "ui/AppUi.h"
#include "core/DataModule.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "tests/support/QtPrinters.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Title of the main window; message boxes owned by it take this caption.
const QString MainTitle = QStringLiteral("My ORVA Vovavu Dorezevire");

class AppUiTest : public ::testing::Test {
protected:
    // Main is registered and the tracker created before main is activated. The hook stands in for
    // real message boxes: it records the text and flags and answers 1, so tests that need a real
    // box clear it.
    void SetUp() override
    {
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("MainForm"));
        main->setWindowTitle(MainTitle);
        main->setGeometry(50, 40, 700, 500);
        SetMainWindow(main.get());
        tracker = std::make_unique<ActiveFormTracker>();
        activate(main.get());
        SetMessageBoxHook([this](const QString& text, int flags) {
            messages << text;
            lastFlags = flags;
            return 1;
        });
    }

    // Cleared in reverse order of setup. The button texts changed by translateButtons and the
    // display name set by the closing test are then restored.
    void TearDown() override
    {
        SetMessageBoxHook({});
        tracker.reset();
        SetReferenceForm(nullptr);
        SetMainWindow(nullptr);
        main.reset();
        RestoreEnglishTexts();
        QGuiApplication::setApplicationDisplayName(QString());
    }

    static void activate(QWidget* window)
    {
        window->show();
        // Showing is not enough, because activeWindow changes only after the activation event is
        // processed; hence the wait below.
        window->activateWindow();
        // Activation arrives through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    }

    static void translateButtons()
    {
        // Writes the shared text table; TearDown's RestoreEnglishTexts puts the English texts
        // back.
        MessageTexts[TextOk] = QStringLiteral("Bestätigen");
        MessageTexts[TextCancel] = QStringLiteral("Abbrechen");
        MessageTexts[TextYes] = QStringLiteral("Ja");
        MessageTexts[TextNo] = QStringLiteral("Nein");
        MessageTexts[TextClose] = QStringLiteral("Schließen");
    }

    // A named dialog as the log-on dialog would be.
    std::unique_ptr<QDialog> namedDialog()
    {
        // Parented to main at {150,120,320,220}. Its object name is what sets it apart from the
        // nameless windows in later tests.
        auto dialog = std::make_unique<QDialog>(main.get());
        dialog->setObjectName(QStringLiteral("frmEnter"));
        dialog->setWindowTitle(QStringLiteral("Log On"));
        dialog->setGeometry(150, 120, 320, 220);
        return dialog;
    }

    // Runs `look` on the box or dialog that opens next, then closes it with `close`.
    // Looks at the next modal window once it is up, then closes it; waits for it at most 5 s, so
    // that a box that never appears fails the test instead of hanging it.
    template <class Look, class Close> static void whenModalOpens(Look look, Close close)
    {
        // The call that opens the box blocks in its own event loop. A 20 ms timer started
        // beforehand is what runs look and close inside that loop.
        auto* poll = new QTimer;
        // Shared so that every copy of the lambda sees one deadline. Until it expires, a tick with
        // no modal window simply returns.
        auto deadline = std::make_shared<QDeadlineTimer>(5000);
        QObject::connect(poll, &QTimer::timeout, [poll, deadline, look, close] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal && !deadline->hasExpired()) return;
            poll->stop();
            poll->deleteLater();
            // After five seconds with no modal window, the failure is recorded and the timer is
            // stopped without touching any window.
            if (!modal) {
                ADD_FAILURE() << "no modal window appeared";
                return;
            }
            look(modal);
            close(modal);
        });
        poll->start(20);
    }

    static QPoint boxPositionOver(const QWidget* reference)
    {
        // The box size for the reference's screen dpi, placed over the reference with the bottom
        // margin on.
        const ScreenInfo screen = ScreenOf(reference);
        return PlaceOver(reference, MessageBoxSize(screen.dpi), screen, true);
    }

    std::unique_ptr<QWidget> main;
    std::unique_ptr<ActiveFormTracker> tracker;
    QStringList messages;
    int lastFlags = -1;
};

// ---- Active form tracking and message boxes

TEST_F(AppUiTest, ActivatedNamedDialogGetsButtonCaptionsAndBecomesTheReference)
{
    translateButtons();
    auto dialog = namedDialog();
    std::map<QString, QPushButton*> buttons;
    // Buttons named after the standard captions in mixed case, plus one named Other. All start
    // with the caption "design".
    for (const char* name : {"stdOKBtn", "stdCancelBtn", "stdCloseBtn", "ok", "CANCEL", "Yes", "No", "Other"})
        buttons[QLatin1String(name)] = new QPushButton(QStringLiteral("design"), dialog.get());
    for (auto& [name, button] : buttons) button->setObjectName(name);
    auto* kept = new QPushButton(QStringLiteral("Abort"), dialog.get());
    kept->setObjectName(QStringLiteral("Cancel"));
    // keepCaption exempts this button from translation even though its name is Cancel.
    kept->setProperty("keepCaption", true);
    auto* tool = new QToolButton(dialog.get());
    tool->setObjectName(QStringLiteral("Yes"));
    tool->setText(QStringLiteral("design"));

    // Activation is what translates the captions and makes the dialog the reference.
    activate(dialog.get());
    const std::map<QString, QString> expected{
        {"stdOKBtn", "Bestätigen"}, {"stdCancelBtn", "Abbrechen"}, {"stdCloseBtn", "Schließen"}, {"ok", "Bestätigen"},
        {"CANCEL", "Abbrechen"},    {"Yes", "Ja"},                  {"No", "Nein"},               {"Other", "design"}};
    // ok and CANCEL match in any case, the std-prefixed names map to the same texts, and an
    // unknown name keeps its caption.
    for (const auto& [name, text] : expected) EXPECT_EQ(buttons[name]->text(), text) << name.toStdString();
    EXPECT_EQ(kept->text(), QStringLiteral("Abort"));
    EXPECT_EQ(tool->text(), QStringLiteral("design")) << "only push buttons";
    EXPECT_EQ(ReferenceForm(), dialog.get());

    // A real box now belongs to the dialog: its caption, centred over it, translated buttons.
    SetMessageBoxHook({});
    QString title, yes;
    QPoint at;
    whenModalOpens(
        [&](QWidget* box) {
            title = box->windowTitle();
            at = box->pos();
            yes = static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->text();
        },
        [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); });
    // Clicking No gives AnswerNo. The captured title, position and "&Ja" show the box took the
    // dialog's caption, sat over it and got a translated Yes with a mnemonic marker.
    EXPECT_EQ(AskMsg(QStringLiteral("Continue?"), MsgButtonsYesNo | MsgTypeConfirmation), AnswerNo);
    EXPECT_EQ(title, QStringLiteral("Log On"));
    EXPECT_EQ(yes, QStringLiteral("&Ja"));
    EXPECT_EQ(at, boxPositionOver(dialog.get()));
    EXPECT_EQ(ReferenceForm(), dialog.get()) << "a nameless box never becomes the reference";

    // Once the dialog is closed, boxes go back to the main window.
    dialog->hide();
    // Hiding the dialog hands the reference back to main.
    EXPECT_EQ(ReferenceForm(), main.get());
    whenModalOpens([&](QWidget* box) { title = box->windowTitle(), at = box->pos(); },
                   [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
    ShowMsg(QStringLiteral("The file has been saved."), MsgKind::Information);
    EXPECT_EQ(title, MainTitle);
    EXPECT_EQ(at, boxPositionOver(main.get()));
}

// The buttons of a box take the first letter of their caption as mnemonic: Alt+N answers No.
TEST_F(AppUiTest, MessageBoxButtonsAnswerToTheirLetters)
{
    // Real boxes again: each case presses Alt plus a letter and expects the matching answer.
    SetMessageBoxHook({});
    const struct {
        int flags;
        Qt::Key key;
        int answer;
    } cases[] = {{MsgButtonsYesNo | MsgTypeConfirmation, Qt::Key_N, AnswerNo},
                 {MsgButtonsYesNoCancel | MsgTypeConfirmation, Qt::Key_Y, AnswerYes},
                 {MsgButtonsYesNoCancel | MsgTypeConfirmation, Qt::Key_C, AnswerCancel}};
    for (const auto& c : cases) {
        QStringList captions;
        whenModalOpens(
            [&](QWidget* box) {
                for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons()) captions << b->text();
            },
            [&](QWidget* box) {
                // Keys reach the box only once it is the active window.
                QTest::qWaitForWindowActive(box);
                QTest::keyClick(box, c.key, Qt::AltModifier);
                // A button's mnemonic clicks it after a short animation.
                if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 2000))
                    box->close();  // the key did nothing: the answer tells
            });
        // If the key missed, the box was closed instead and the answer differs from c.answer. The
        // captions are printed with any failure.
        EXPECT_EQ(AskMsg(QStringLiteral("Save the changes?"), c.flags), c.answer) << captions.join(u',').toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("&Yes"))) << captions.join(u',').toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("&No"))) << captions.join(u',').toStdString();
    }
    // The "&" is added to the buttons only; the stored text stays "Yes".
    EXPECT_EQ(MessageText(TextYes), QStringLiteral("Yes")) << "the table keeps its texts";
}

TEST_F(AppUiTest, NamelessWindowIsCentredOverTheReferenceAndTakesItsCaption)
{
    // This window has no object name. On activation it takes main's caption and is centred over
    // main by its frame size without the bottom margin, yet main stays the reference.
    QDialog nameless;
    nameless.setGeometry(0, 0, 300, 100);
    activate(&nameless);
    EXPECT_EQ(nameless.windowTitle(), MainTitle);
    EXPECT_EQ(nameless.pos(), PlaceOver(main.get(), nameless.frameGeometry().size(), ScreenOf(main.get()), false));
    EXPECT_EQ(ReferenceForm(), main.get());
}

TEST_F(AppUiTest, WindowCentredBeforeShowingIsPlacedWithItsFrameOverTheLastForm)
{
    QWidget other;
    other.setGeometry(400, 300, 300, 200);
    QDialog window;
    window.resize(200, 100);
    // Two calls before showing: the later one, over other, decides the position, which is applied
    // with the frame size once the window is shown.
    CentreOver(main.get(), &window);
    CentreOver(&other, &window);
    window.show();
    EXPECT_EQ(window.pos(), PlaceOver(&other, window.frameGeometry().size(), ScreenOf(&other), false));
}

TEST_F(AppUiTest, NotificationWindowIsLeftAlone)
{
    translateButtons();
    QDialog notify;
    // A window named speNotify is skipped: its Cancel keeps its caption and main stays the
    // reference.
    notify.setObjectName(QStringLiteral("speNotify"));
    notify.setGeometry(100, 100, 300, 120);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &notify);
    cancel->setObjectName(QStringLiteral("Cancel"));
    activate(&notify);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(ReferenceForm(), main.get());
}

// ---- Exceptions

class ExceptionDisplayTest : public AppUiTest {
protected:
    void SetUp() override
    {
        AppUiTest::SetUp();
        // The data module is built over two empty temporary folders. The assert checks that
        // constructing it sets the global Data1.
        DataModuleFolders folders;
        folders.program = programFolder.path();
        folders.user = userFolder.path();
        data = std::make_unique<TData1>(nullptr, folders);
        ASSERT_EQ(Data1, data.get());
    }
    void TearDown() override
    {
        data.reset();
        AppUiTest::TearDown();
    }

    // The key as it is on disk, read by a fresh reader of the configuration file.
    QString debugEntry() const
    {
        // Read through a new IniFile on the settings file name, so the check sees what reached the
        // file rather than what the module holds in memory.
        return IniFile(data->Settings->FileName()).ReadString(QStringLiteral("Debug"), QStringLiteral("ExepHandler"));
    }

    QTemporaryDir programFolder, userFolder;
    std::unique_ptr<TData1> data;
};

TEST_F(ExceptionDisplayTest, RecordsAndShowsTheErrorExceptWhileClosing)
{
    ASSERT_TRUE(debugEntry().isEmpty());
    // Shown through the hook with flags 0x10 and recorded under Debug/ExepHandler.
    ShowException(std::runtime_error("Socket Error # 10061"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Socket Error # 10061")});
    EXPECT_EQ(lastFlags, 0x10) << "an error box with OK";
    EXPECT_FALSE(debugEntry().isEmpty());

    // The key is deleted first, so the next check shows the late exception was recorded anew.
    data->Settings->DeleteKey(QStringLiteral("Debug"), QStringLiteral("ExepHandler"));
    // A main title ending in " - Closing Files..." makes ApplicationClosing true, and the box is
    // then suppressed.
    main->setWindowTitle(MainTitle + QStringLiteral(" - Closing Files..."));
    EXPECT_TRUE(ApplicationClosing());
    ShowException(std::runtime_error("late"));
    EXPECT_EQ(messages.size(), 1) << "nothing is shown while closing";
    EXPECT_FALSE(debugEntry().isEmpty()) << "but it is still recorded";

    main->setWindowTitle(MainTitle);
    // The same suffix on the application display name suppresses the box too.
    QGuiApplication::setApplicationDisplayName(MainTitle + QStringLiteral(" - Closing Files..."));
    ShowException(std::runtime_error("late"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ExceptionDisplayTest, ExceptionEscapingAnEventHandlerReachesTheDisplay)
{
    // Throws from event() when a User event arrives; processEvents below delivers that event.
    struct Thrower : QObject {
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User) throw std::runtime_error("Access violation at address 00000000");
            return QObject::event(e);
        }
    } thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Access violation at address 00000000")});
    EXPECT_FALSE(debugEntry().isEmpty());
}

TEST_F(ExceptionDisplayTest, ErrorBoxIsCentredOverTheMainWindowWithTheReferenceCaption)
{
    auto dialog = namedDialog();
    // The named dialog becomes the reference, so the error box takes its caption, while the
    // position is computed over main.
    activate(dialog.get());
    SetMessageBoxHook({});
    QString title;
    QPoint at;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModalOpens(
        [&](QWidget* box) {
            title = box->windowTitle();
            at = box->pos();
            icon = static_cast<QMessageBox*>(box)->icon();
        },
        [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
    ShowException(std::runtime_error("Printer Error."));
    EXPECT_EQ(title, QStringLiteral("Log On"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(at, boxPositionOver(main.get()));
}

// ---- Dynamic forms as windows

TEST_F(AppUiTest, FormHostShowsModalFormsCentredWithTheProgramFontAndModelessOnesOpen)
{
    const int oldHeight = ProgramFontHeight;
    // A pixel size of 14 on the modal form shows that the program font was applied. The old height
    // is put back at the end.
    ProgramFontHeight = 14;
    WidgetFormHost host;
    host.setMainWindow(main.get());
    DynFormService service;
    service.setHost(&host);
    // frmCompare is built as a QDialog, and frmConvert as a plain QWidget.
    service.registerForm(QStringLiteral("frmCompare"), [] {
        auto* dialog = new QDialog;
        dialog->setObjectName(QStringLiteral("frmCompare"));
        dialog->resize(300, 200);
        return dialog;
    });
    service.registerForm(QStringLiteral("frmConvert"), [] {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("frmConvert"));
        form->resize(260, 120);
        return form;
    });

    QPoint at, expected;
    int fontHeight = 0;
    whenModalOpens(
        [&](QWidget* form) {
            at = form->pos();
            expected = PlaceOver(main.get(), form->frameGeometry().size(), ScreenOf(main.get()), false);
            fontHeight = form->font().pixelSize();
        },
        [](QWidget* form) { static_cast<QDialog*>(form)->done(1); });
    // In mode 1 the dialog runs modally, and ShowDynForm returns the code passed to done(), which
    // is 1.
    EXPECT_EQ(service.ShowDynForm(QStringLiteral("frmCompare"), 1), 1);
    EXPECT_EQ(at, expected);
    EXPECT_EQ(fontHeight, 14);
    EXPECT_EQ(service.form(QStringLiteral("frmCompare")), nullptr) << "a modal form is destroyed after showing";

    // The plain widget is shown without blocking: ShowDynForm returns 0, and the form stays open
    // and centred over main.
    EXPECT_EQ(service.ShowDynForm(QStringLiteral("frmConvert"), 1), 0);
    auto* modeless = qobject_cast<QWidget*>(service.form(QStringLiteral("frmConvert")));
    ASSERT_TRUE(modeless);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_EQ(modeless->pos(), PlaceOver(main.get(), modeless->frameGeometry().size(), ScreenOf(main.get()), false));
    // After mode 3 the service no longer holds the form.
    service.ShowDynForm(QStringLiteral("frmConvert"), 3);
    EXPECT_EQ(service.form(QStringLiteral("frmConvert")), nullptr);

    // Error 5 reaches the message hook as this text.
    host.showError(EDynFormError(5));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Form 5 is not Exists.")});
    ProgramFontHeight = oldHeight;
}

// ---- Open-file dialog

TEST_F(AppUiTest, OpenDialogIsCaptionedFromTheTableAndPlacedOverTheReference)
{
    translateButtons();
    // An empty panel.srp file gives the dialog something to select.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("panel.srp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QFileDialog dialog(main.get(), QStringLiteral("Open"), folder.path(), QStringLiteral("Exported Files (*.srp)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList captions;
    QPoint at, expected;
    whenModalOpens(
        [&](QWidget* shown) {
            for (QAbstractButton* b : shown->findChild<QDialogButtonBox*>()->buttons()) captions << b->text();
            at = shown->pos();
            expected = PlaceOver(main.get(), shown->frameGeometry().size(), ScreenOf(main.get()), true);
        },
        [](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); });
    // Rejecting returns false. Meanwhile the dialog was switched to Qt's own widget dialog, its
    // buttons got the translated captions, and it was placed over main with the bottom margin.
    EXPECT_FALSE(ExecuteOpenDialog(dialog));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(captions.contains(QStringLiteral("Bestätigen")) && captions.contains(QStringLiteral("Abbrechen")))
        << captions.join(u',').toStdString();
    EXPECT_EQ(at, expected);

    // With the file selected, accepting returns true and the selection holds that file.
    dialog.selectFile(file.fileName());
    whenModalOpens([](QWidget*) {}, [](QWidget* shown) { static_cast<QDialog*>(shown)->accept(); });
    EXPECT_TRUE(ExecuteOpenDialog(dialog));
    EXPECT_EQ(dialog.selectedFiles().value(0), file.fileName());
}

} // namespace
