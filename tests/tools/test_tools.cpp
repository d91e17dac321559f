// The small tool windows, driven with keys and clicks on the offscreen platform.
#include "core/DataModule.h"
#include "core/DynForms.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "tools/AboutBox.h"
#include "tools/ConvertDialog.h"
#include "tools/FolderDialogs.h"
#include "tools/HexConverter.h"

#include <QPointer>
#include "tools/PasscodeDialog.h"
#include "tools/SensorDialogs.h"
#include "controls/ParEdit.h"
#include "core/ProgramMaps.h"
#include "tools/ToolForms.h"
#include "tests/support/ClippedTexts.h"
#include "ui/FormScaling.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Every message box is recorded instead of shown.
class ToolsTest : public ::testing::Test {
protected:
    // Each test starts with an empty record and a hook that appends every message text to shown
    // and answers 1 at once, so a test can compare shown with the exact messages it expects and no
    // box blocks the run.
    void SetUp() override
    {
        shown.clear();
        SetMessageBoxHook([this](const QString& text, int) {
            shown << text;
            return 1;
        });
    }
    // The hook's lambda captures this, so it is replaced by an empty function before the fixture
    // goes; left in place, a later message would write into a destroyed list.
    void TearDown() override { SetMessageBoxHook({}); }
    // Message texts in the order they were raised during the current test.
    QStringList shown;
};

// Runs modal dialogs for the dynamic form service the way the program does.
struct ModalHost : DynFormHost {
    // Called with the dialog once its modal loop runs; it must be set before any form is shown,
    // because calling an empty std::function throws std::bad_function_call.
    std::function<void(QDialog*)> user;
    // Queues user on a zero-delay timer and then enters exec. The timer can only fire inside the
    // modal loop, so user clicks a dialog that is already running, and exec returns the result of
    // those clicks. With the dialog as the timer's context, the call is dropped if the dialog is
    // destroyed first.
    int showModal(QObject* form) override
    {
        auto* dialog = static_cast<QDialog*>(form);
        QTimer::singleShot(0, dialog, [this, dialog] { user(dialog); });
        return dialog->exec();
    }
};

// Gives the widget the focus before typing, as a user would, so code that reacts to focus, such as
// the passcode length check on leaving a box, sees the same state as in real use.
void type(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

} // namespace

// An empty expected code puts the dialog in the mode where a new code is typed twice; each case
// clicks OK once, then checks the finish result and the messages raised.
TEST_F(ToolsTest, PasscodeSetMode)
{
    const struct {
        const char* code;
        const char* confirm;
        int result;  // 0: the dialog stays open
        // Number of the message text OK must raise, or -1 when OK must raise none.
        int message;
    } cases[] = {
        {"Ab3De6", "ab3de6", 1, -1},  // the confirmation ignores letter case
        {"", "", 0, 18},
        {"Ab3De", "Ab3De", 0, -1},    // five characters: OK does nothing
        {"Ab3De6", "Ab3De7", 0, 19},
    };
    // A fresh dialog for each case, so no text, focus or result carries from one case to the next.
    for (const auto& c : cases) {
        shown.clear();
        TfrmImpCode dialog;
        dialog.setExpected({});
        dialog.show();
        dialog.NCode->setText(QLatin1String(c.code));
        dialog.CCode->setText(QLatin1String(c.confirm));
        // Stays 0 unless finished fires; finished is emitted while click runs, so the value is
        // final as soon as click returns.
        int result = 0;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        dialog.OkBtn->click();
        EXPECT_EQ(result, c.result) << c.code;
        // A negative message number expects no message at all; otherwise exactly that one text.
        EXPECT_EQ(shown, c.message < 0 ? QStringList() : QStringList{MessageText(c.message)}) << c.code;
        // passcode returns the first box as typed: the first case confirms with "ab3de6" and still
        // yields "Ab3De6".
        if (c.result == 1) {
            EXPECT_EQ(dialog.passcode(), QByteArray(c.code));
        }
    }
}

TEST_F(ToolsTest, PasscodeEntryIsFilteredAndLengthCheckedOnLeaving)
{
    TfrmImpCode dialog;
    dialog.setExpected({});
    dialog.show();
    // Focus only moves inside the active window; without this, the move to CCode further down
    // would not happen and no length check would run.
    QApplication::setActiveWindow(&dialog);
    // "a-b!c" loses '-' and '!', each with its own message, which is why two messages are expected
    // and the first one names '-'.
    type(dialog.NCode, QStringLiteral("a-b!c"));
    EXPECT_EQ(dialog.NCode->text(), QStringLiteral("abc"));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.first(), QStringLiteral("'-' is not a valid character. The allowed range is [0-9],[a-z],[A-Z]."));

    shown.clear();
    // Three characters are too few, so leaving the box raises message 20 and puts the focus back
    // in NCode instead of letting it go.
    dialog.CCode->setFocus();  // leaving with three characters
    EXPECT_EQ(shown, QStringList{MessageText(20)});
    EXPECT_TRUE(dialog.NCode->hasFocus());
}

// Only moving to another control of the dialog (not Cancel) checks the length: a context menu or
// another window taking the focus does not.
TEST_F(ToolsTest, PasscodeLengthIsCheckedOnlyWhenMovingWithinTheDialog)
{
    TfrmImpCode dialog;
    dialog.setExpected({});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    type(dialog.NCode, QStringLiteral("abc"));
    ASSERT_TRUE(dialog.NCode->hasFocus());

    QWidget elsewhere;  // another application's window
    // StrongFocus lets this window take the focus, so setFocus below really pulls it out of the
    // dialog.
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();
    // Delivers the queued activation and focus events before checking that none of them raised the
    // length message.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();

    QApplication::setActiveWindow(&dialog);
    dialog.NCode->setFocus();
    QMenu menu;  // a context menu takes the focus while it is open
    menu.addAction(QStringLiteral("Copy"));
    // Closes the menu after 50 ms; exec runs its own loop until then, so without the timer the
    // test would never go on.
    QTimer::singleShot(50, &menu, &QMenu::close);
    menu.exec(dialog.NCode->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();

    // The click moves the focus from NCode to Cancel, yet no message is raised.
    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);  // Cancel never checks
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();
}

// Editing keys work in the filtered boxes; characters typed with Ctrl+Alt (AltGr) are filtered.
TEST_F(ToolsTest, FilteredBoxesTakeEditingKeysAndFilterChords)
{
    TfrmConvert converter;
    converter.show();
    QApplication::setActiveWindow(&converter);
    type(converter.Hex, QStringLiteral("AB"));
    // Home and Delete remove the first character, so "AB" becomes "B"; End and Backspace then
    // remove the last one and leave "".
    QTest::keyClick(converter.Hex, Qt::Key_Home);
    QTest::keyClick(converter.Hex, Qt::Key_Delete);
    EXPECT_EQ(converter.Hex->text(), QStringLiteral("B"));
    QTest::keyClick(converter.Hex, Qt::Key_End);
    QTest::keyClick(converter.Hex, Qt::Key_Backspace);
    EXPECT_EQ(converter.Hex->text(), QString());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();

    // A Ctrl+Alt chord that yields '@' counts as typed text. It goes through the hex filter and is
    // refused with its message instead of being taken as a shortcut.
    QTest::keyClick(converter.Hex, '@', Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(converter.Hex->text(), QString());
    EXPECT_EQ(shown, QStringList{QStringLiteral("'@' is not a valid character. The allowed range is [0-9],[A-F],[a-f].")});

    shown.clear();
    TfrmImpCode dialog;
    dialog.setExpected({});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    type(dialog.NCode, QStringLiteral("abc"));
    // Left puts the cursor before 'c' and Delete removes it: "abc" becomes "ab" with no message.
    QTest::keyClick(dialog.NCode, Qt::Key_Left);
    QTest::keyClick(dialog.NCode, Qt::Key_Delete);
    EXPECT_EQ(dialog.NCode->text(), QStringLiteral("ab"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" / ").toStdString();
}

// Paste puts only what the filter admits, cut to the room left.
TEST_F(ToolsTest, PasteIntoAFilteredBoxIsFiltered)
{
    TfrmConvert converter;
    converter.show();
    QApplication::setActiveWindow(&converter);
    // The clipboard belongs to the whole session, so its text is saved here and put back at the
    // end.
    const QString saved = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("1x"));
    converter.Dec->setFocus();
    // Pasting "1x" into the decimal box admits only '1' and reports 'x' once.
    QTest::keyClick(converter.Dec, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(converter.Dec->text(), QStringLiteral("1"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("'x' is not a valid character. The allowed range is [0-9].")});
    QGuiApplication::clipboard()->setText(saved);
}

TEST_F(ToolsTest, PasscodeCheckModeCountsLetterCase)
{
    TfrmImpCode dialog;
    dialog.setExpected("Ab3De6");
    dialog.show();
    // With an expected code set, only one box is shown: the code is checked, not confirmed.
    EXPECT_FALSE(dialog.CCode->isVisible());
    int result = 0;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    // This differs from the expected code only in letter case, which this mode counts. Message 17
    // is raised, and result stays 0 because the dialog stays open.
    dialog.NCode->setText(QStringLiteral("ab3de6"));
    dialog.OkBtn->click();
    EXPECT_EQ(shown, QStringList{MessageText(17)});
    EXPECT_EQ(result, 0);
    dialog.NCode->setText(QStringLiteral("Ab3De6"));
    dialog.OkBtn->click();
    EXPECT_EQ(result, 1);

    TfrmImpCode cancelled;
    cancelled.setExpected("Ab3De6");
    // result still holds 1 from the dialog above, so reading 7 afterwards shows that Cancel
    // finished this second dialog.
    QObject::connect(&cancelled, &QDialog::finished, [&](int r) { result = r; });
    cancelled.show();
    cancelled.CancelBtn->click();
    EXPECT_EQ(result, 7);
}

TEST_F(ToolsTest, AskPasscodeThroughTheFormService)
{
    DynFormService forms;
    ModalHost host;
    // The host is set before the forms are registered and shown, so showModal below runs the
    // dialog and calls user.
    forms.setHost(&host);
    RegisterToolForms(forms);

    // Runs inside the dialog's modal loop. It checks that the caption given to AskPasscode became
    // the title, fills both boxes (they differ only in letter case, which confirmation ignores)
    // and clicks OK.
    host.user = [](QDialog* dialog) {
        auto* codes = static_cast<TfrmImpCode*>(dialog);
        EXPECT_EQ(dialog->windowTitle(), MessageText(39));
        codes->NCode->setText(QStringLiteral("New123"));
        codes->CCode->setText(QStringLiteral("NEW123"));
        codes->OkBtn->click();
    };
    QByteArray passcode;
    EXPECT_TRUE(AskPasscode(forms, MessageText(39), passcode));
    EXPECT_EQ(passcode, QByteArray("New123"));
    // Once AskPasscode returns, the service holds no form under this name, so each call builds a
    // new dialog.
    EXPECT_EQ(forms.form(QStringLiteral("frmImpCode")), nullptr) << "the dialog is gone after use";

    host.user = [](QDialog* dialog) { static_cast<TfrmImpCode*>(dialog)->CancelBtn->click(); };
    // Cancel makes AskPasscode return false and leaves passcode as it was: still the "New123" of
    // the first call.
    EXPECT_FALSE(AskPasscode(forms, MessageText(40), passcode));
    EXPECT_EQ(passcode, QByteArray("New123"));
}

TEST_F(ToolsTest, HexConverterEnterCases)
{
    const struct {
        bool hexEdit;
        const char* typed;
        const char* hex;
        const char* dec;
    } cases[] = {
        {true, "1F", "1F", "31"},
        {true, "ff", "ff", "255"},
        {false, "300", "FF", "255"},
        {false, "10", "0A", "10"},
        {false, "255", "FF", "255"},
    };
    // Each case types into one box, presses Enter and checks both boxes. Decimal "300" ends as FF
    // and 255, and decimal "10" as "0A", two hex digits with a leading zero.
    for (const auto& c : cases) {
        // Made on the heap because closing the converter deletes it, as the comment on close says.
        auto* converter = new TfrmConvert;
        converter->show();
        QLineEdit* edit = c.hexEdit ? converter->Hex : converter->Dec;
        type(edit, QLatin1String(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(converter->Hex->text(), QLatin1String(c.hex)) << c.typed;
        EXPECT_EQ(converter->Dec->text(), QLatin1String(c.dec)) << c.typed;
        // Enter leaves the whole text of the edited box selected, so the next typing replaces it.
        EXPECT_EQ(edit->selectedText(), edit->text()) << "Enter selects the text";
        converter->close();  // frees itself
    }
    EXPECT_TRUE(shown.isEmpty());

    TfrmConvert converter;
    // The converter is never shown here, yet the filter still refuses 'G' with its message.
    type(converter.Hex, QStringLiteral("G"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("'G' is not a valid character. The allowed range is [0-9],[A-F],[a-f].")});
}

// The converter takes the keyboard when it opens, Alt+H and Alt+D move between its boxes
// without typing a letter, and Esc closes it.
TEST_F(ToolsTest, HexConverterIsUsedFromTheKeyboard)
{
    QWidget main;
    main.show();
    // The converter opens over a main window that is already active, so the test sees whether it
    // takes the keyboard from that window.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // QPointer turns null when the converter is deleted, which is how the end of the test sees
    // that Esc freed it.
    QPointer<TfrmConvert> converter = new TfrmConvert(&main);
    converter->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(converter.data()));
    // Activation reaches the offscreen platform through events, so the focus may arrive late. This
    // waits up to 100 times 10 ms for any focus widget before checking which one has it.
    for (int wait = 0; wait < 100 && !QApplication::focusWidget(); ++wait) QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), converter->Hex);
    // Alt+D moves to the decimal box and Alt+H back to the hex box; the empty texts checked next
    // show that neither chord typed its letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), converter->Dec);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), converter->Hex);
    EXPECT_TRUE(converter->Hex->text().isEmpty());
    EXPECT_TRUE(converter->Dec->text().isEmpty());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u' ').toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc closes the converter, which deletes itself later. Sending the pending deferred deletes
    // here runs that deletion so the QPointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(converter.isNull());
}

TEST_F(ToolsTest, FoldersAreChosenAndCreated)
{
    // openSettings false keeps the data module from opening its settings; the export folder is set
    // by hand just below.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QTemporaryDir dir;
    data.ExportFolder = dir.path();
    TfrmExpTFile dialog;
    // Mess[2] picks the source text the dialog shows; the screenshots use the same entry.
    dialog.setSource(TfrmExpTFile::Mess[2]);
    dialog.show();
    // The dialog opens on the export folder in cleaned form, whatever separators the temporary
    // path has.
    EXPECT_EQ(dialog.currentFolder(), QDir::cleanPath(dir.path()));
    EXPECT_GT(dialog.DriveBox->count(), 0);
    EXPECT_FALSE(dialog.NetworkBtn->isVisible());
    // createFolder makes the folder inside the current one and moves into it, so Ok then writes
    // the new folder back to data.ExportFolder.
    ASSERT_TRUE(dialog.createFolder(QStringLiteral("exports")));
    EXPECT_TRUE(QDir(dir.filePath("exports")).exists());
    dialog.findChild<QPushButton*>(QStringLiteral("Ok"))->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(data.ExportFolder, QDir::cleanPath(dir.filePath("exports")));

    TfrmCreFldr create;
    create.setCurrentFolder(dir.path());
    create.show();
    // OK stays disabled while the name box is empty and turns on with the first typed character.
    EXPECT_FALSE(create.OkBtn->isEnabled());
    type(create.Name, QStringLiteral("x"));
    EXPECT_TRUE(create.OkBtn->isEnabled());
}

TEST_F(ToolsTest, AboutBoxShowsTheBuildVersion)
{
    // The version text is "Version " plus the first seven characters of the build's version text;
    // the edition flag adds " US" at the end.
    EXPECT_EQ(TspeAbout::VersionText(), QStringLiteral("Version ") + QStringLiteral(VANTOR_VERSION_TEXT).left(7));
    USEdition = true;
    EXPECT_TRUE(TspeAbout::VersionText().endsWith(QStringLiteral(" US")));
    // USEdition is global, so it is set back to false for the tests that follow.
    USEdition = false;
}

namespace {

// The program's maps over a real 4096-byte panel image, for windows with parameter boxes.
struct PanelImage {
    // data, owner and maps are built in their declaration order, so CreateParamMaps receives a
    // finished data module and owner. Reordering the fields would hand it unbuilt objects.
    PanelImage() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        // The maps read their values from this 4096-byte image; tests write single bytes of it
        // before binding boxes.
        data.ParData->allocateBuffer(4096);
    }
    // Points a box at one item of a row of the wle10 map. Parameter and ParamIndex must be set
    // before Loaded, which makes the box read its value from the image.
    void bind(TParEdit* box, const char* row, int item)
    {
        box->Parameter = &maps.wle10->Row(QLatin1String(row));
        box->ParamIndex = item;
        box->Loaded();
    }
    TData1 data;
    QObject owner;
    ParamMapSet maps;
};

} // namespace

TEST_F(ToolsTest, SensorDialogsReadTheirBoxesAndFollowTheType)
{
    PanelImage panel;
    // Zone 3: MW sensitivity line 4 (0.85), position sensor on, AM detection off.
    panel.data.ParData->Buffer()[864 + 2 * 2] = 0x60;
    // All three boxes are bound to zone 3 before show, so the text and list indexes checked below
    // come from the byte written above.
    auto* farlook = new TfrmFarlookSens;
    panel.bind(farlook->MwSens, "ZoMwSens", 3);
    panel.bind(farlook->PosSens, "ZoPosSens", 3);
    panel.bind(farlook->AmDet, "ZoAmDet", 3);
    farlook->show();
    EXPECT_EQ(farlook->MwSens->text(), QStringLiteral("0.85"));
    EXPECT_EQ(farlook->PosSens->ListIndex, 1);
    EXPECT_EQ(farlook->AmDet->ListIndex, 0);
    farlook->close();

    // Zone types 1 to 4: the additional zone list is enabled for types 2 and 4, and pulses and
    // input protection for types 3 and 4.
    const struct {
        uint8_t type;  // zone type value = its line
        bool zoneList;
        bool pulses;
    } cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};
    for (const auto& c : cases) {
        // The type byte is written before the dialog is built and bound, so Type reads the value
        // of the case when Loaded runs.
        panel.data.ParData->Buffer()[592] = c.type;
        panel.data.ParData->Buffer()[864] = 0x00;  // the additional zone matches no line yet
        // A new dialog for each case, so enabling is decided only from the byte written for that
        // case.
        TfrmMagUniDet dual;
        panel.bind(dual.Type, "ZoType", 1);
        panel.bind(dual.AddZone, "ZoMwSens", 1);
        panel.bind(dual.Pulses, "ZoPCou", 1);
        panel.bind(dual.InpProt, "ZoInpProt", 1);
        dual.show();
        EXPECT_EQ(dual.AddZone->isEnabled(), c.zoneList) << int(c.type);
        EXPECT_EQ(dual.Pulses->isEnabled(), c.pulses) << int(c.type);
        EXPECT_EQ(dual.InpProt->isEnabled(), c.pulses) << int(c.type);
        EXPECT_EQ(dual.AddZone->ListIndex, 0) << "the zone list starts on its first entry";
    }
}

// Pictures of each window as a user sees it, written to the build folder for review.
TEST_F(ToolsTest, Screenshots)
{
    // SCREENSHOT_DIR comes from the build; mkpath creates the folder if it does not exist yet.
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    // An existing folder, so the folder window opens on real content.
    data.ExportFolder = QDir::tempPath();

    TfrmImpCode setCode, checkCode;
    setCode.setWindowTitle(MessageText(39));
    setCode.setExpected({});
    checkCode.setWindowTitle(MessageText(40));
    checkCode.setExpected("Ab3De6");
    TfrmConvert converter;
    converter.Hex->setText(QStringLiteral("1F"));
    converter.Dec->setText(QStringLiteral("31"));
    TspeAbout about;
    TfrmExpTFile folders;
    folders.setSource(TfrmExpTFile::Mess[2]);
    TfrmCreFldr create;
    create.setCurrentFolder(QDir::tempPath());
    PanelImage panel;
    // Type 4 enables the zone list, pulses and input protection, so the picture shows the dual
    // sensor window with every control enabled.
    panel.data.ParData->Buffer()[592] = 4;
    TfrmMagUniDet dual;
    panel.bind(dual.Type, "ZoType", 1);
    panel.bind(dual.AddZone, "ZoMwSens", 1);
    panel.bind(dual.Pulses, "ZoPCou", 1);
    panel.bind(dual.InpProt, "ZoInpProt", 1);
    // dual lives on the stack, so it must not delete itself when closed.
    dual.setAttribute(Qt::WA_DeleteOnClose, false);
    const std::pair<QWidget*, const char*> windows[] = {{&dual, "dual-sensor"}, {&setCode, "passcode-set"}, {&checkCode, "passcode-check"},
                                                        {&converter, "hex-converter"}, {&about, "about"},
                                                        {&folders, "choose-folder"}, {&create, "create-folder"}};
    for (const auto& [window, name] : windows) {
        FitForm(window, false);  // as the program shows its forms
        window->show();
        // Lets layout and painting run before the picture is grabbed.
        QTest::qWait(20);
        const QPixmap picture = window->grab();
        // A picture 100 pixels wide or less means the window was not laid out or not shown.
        EXPECT_GT(picture.width(), 100) << name;
        EXPECT_TRUE(picture.save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"))) << name;
        // Lists every text that does not fit its widget, so a failure names what is cut.
        const QStringList clipped = ClippedTexts(window);
        EXPECT_TRUE(clipped.isEmpty()) << name << ": " << clipped.join("; ").toStdString();
    }
}

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is built, so the variable must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The convert dialog as a user drives it: the prefix of the panel's kind, the typing rule, the
// refusals that keep it open, and a conversion that reaches the data and the host.
TEST_F(ToolsTest, ConvertDialogTakesANewerVersionAndConverts)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    // A type 10 panel at version S3.01.07, so the prefix label shows "S3." and only the part after
    // it is typed.
    data.PanelType = 10;
    data.PanelVersion = QStringLiteral("S3.01.07");
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(4096, 0x21);
    TfrmWLConvert dialog(data, ConvertHost{QStringLiteral(VANTOR_CONVINFO_DIR), {}});
    int converted = 0;
    // Counts the successful conversions, so a refusal can be told from a conversion.
    dialog.Converted = [&] { ++converted; };
    dialog.show();
    EXPECT_EQ(dialog.VerPrefixLbl->text(), QStringLiteral("S3."));
    QTest::qWait(20);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/convert-dialog.png"));
    EXPECT_TRUE(ClippedTexts(&dialog).isEmpty()) << ClippedTexts(&dialog).join("; ").toStdString();
    // OK stays disabled until a minor version is typed.
    EXPECT_FALSE(dialog.stdOKBtn->isEnabled());

    // The box drops a leading point, a second point and any letter: ".1.0a7" keeps '1', '.', '0'
    // and '7' and reads "1.07".
    QTest::keyClicks(dialog.minorVersion, QStringLiteral(".1.0a7"));  // no leading point, one point, digits
    EXPECT_EQ(dialog.minorVersion->text(), QStringLiteral("1.07"));
    EXPECT_TRUE(dialog.stdOKBtn->isEnabled());
    // "1.07" gives the version the panel already has (01.07), so OK only reports that no
    // conversion is needed and the dialog stays open.
    QTest::mouseClick(dialog.stdOKBtn, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("No conversion is needed.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(converted, 0);

    shown.clear();
    dialog.minorVersion->clear();
    // A newer version converts: the dialog closes accepted, Converted runs once, and the panel
    // version takes the typed part padded after the prefix, "S3.02.01".
    QTest::keyClicks(dialog.minorVersion, QStringLiteral("2.01"));
    QTest::mouseClick(dialog.stdOKBtn, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Conversion successfully done. Signatures that go with parameters have been "
                                                "cleared. Event Log has been cleared.")});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(data.PanelVersion, QStringLiteral("S3.02.01"));
}
