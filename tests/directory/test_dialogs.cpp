// The log-on, find and add-panel dialogs driven with keys, without a service.
#include "tests/directory/DirectoryFixture.h"

#include "directory/AddPanelDialog.h"
#include "directory/FindDialog.h"
#include "directory/LogOnDialog.h"
#include "core/Versions.h"
#include "params/PanelTypes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QRadioButton>

namespace {

// Focus is set first so that the key clicks reach the widget along the same path a user's typing
// takes; keyClicks then sends one press and release for each character of the text.
void type(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

} // namespace

// OK stays disabled until the address, the user and the password are all non-empty; deleting the
// one password character with Backspace disables it again, so the check runs on every edit and not
// only when text is added.
TEST_F(DirectoryTest, LogOnOkNeedsAddressUserAndPassword)
{
    TfrmEnter& enter = *directory->Enter;
    enter.show();
    EXPECT_FALSE(enter.stdOKBtn->isEnabled());
    type(enter.stdOrvaUrls->lineEdit(), QStringLiteral("http://127.0.0.1:9/orva"));
    type(enter.User, QStringLiteral("supervisor"));
    EXPECT_FALSE(enter.stdOKBtn->isEnabled());
    type(enter.Password, QStringLiteral("d"));
    EXPECT_TRUE(enter.stdOKBtn->isEnabled());
    QTest::keyClick(enter.Password, Qt::Key_Backspace);
    EXPECT_FALSE(enter.stdOKBtn->isEnabled());
    enter.reject();
}

TEST_F(DirectoryTest, LogOnRemembersUsersPerAddressAndReadsAStoredPassword)
{
    // Each entry under OrvaUrls maps an address to its remembered user, a password is kept under
    // Configuration as the user's name followed by Password, and UrlIndex picks an entry of the
    // sorted address list.
    data->Settings->WriteString(QStringLiteral("OrvaUrls"), QStringLiteral("https://b.example/orva"), QStringLiteral("bob"));
    data->Settings->WriteString(QStringLiteral("OrvaUrls"), QStringLiteral("https://a.example/orva"), QStringLiteral("ann"));
    data->Settings->WriteString(QStringLiteral("Configuration"), QStringLiteral("bobPassword"), QStringLiteral("secret"));
    data->Settings->WriteString(QStringLiteral("Configuration"), QStringLiteral("UrlIndex"), QStringLiteral("1"));
    TfrmEnter& enter = *directory->Enter;
    enter.show();
    // Sorted; the remembered index picks the second.
    ASSERT_EQ(enter.stdOrvaUrls->count(), 2);
    // The list is sorted, so the address written second comes first, and UrlIndex 1 lands on the
    // address written first, whose user has a stored password.
    EXPECT_EQ(enter.stdOrvaUrls->itemText(0), QStringLiteral("https://a.example/orva"));
    EXPECT_EQ(enter.stdOrvaUrls->currentText(), QStringLiteral("https://b.example/orva"));
    EXPECT_EQ(enter.User->text(), QStringLiteral("bob"));
    EXPECT_EQ(enter.Password->text(), QStringLiteral("secret"));
    // All three fields are filled from the settings on showing, so OK is enabled without any
    // typing.
    EXPECT_TRUE(enter.stdOKBtn->isEnabled());
    EXPECT_EQ(enter.UrlIndex(), 1);

    // Choosing the other address gives its user and no password.
    enter.stdOrvaUrls->setFocus();
    // Up moves the combo from index 1 to 0; the dialog refills the user from that address's entry
    // and finds no stored password for that user, which leaves OK disabled.
    QTest::keyClick(enter.stdOrvaUrls, Qt::Key_Up);
    EXPECT_EQ(enter.User->text(), QStringLiteral("ann"));
    EXPECT_EQ(enter.Password->text(), QString());
    EXPECT_FALSE(enter.stdOKBtn->isEnabled());

    // An address typed that is not remembered clears both.
    enter.stdOrvaUrls->lineEdit()->selectAll();
    // The selected text is replaced by an address that has no entry, so the user is cleared and
    // UrlIndex reports -1 for no remembered entry.
    type(enter.stdOrvaUrls->lineEdit(), QStringLiteral("http://c.example"));
    EXPECT_EQ(enter.User->text(), QString());
    EXPECT_EQ(enter.UrlIndex(), -1);
    enter.reject();
    // The password is only read, never written.
    EXPECT_FALSE(data->Settings->ValueExists(QStringLiteral("Configuration"), QStringLiteral("annPassword")));
}

TEST_F(DirectoryTest, LogOnStartUpShowsTheOfflineNoteAndTheMenuShowingDoesNot)
{
    TfrmEnter& enter = *directory->Enter;
    enter.StartUp = true;
    enter.show();
    // Waiting for activation is needed because the standard buttons take their captions only when
    // the window becomes active, so the Work Offline caption would not be there yet.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&enter));
    EXPECT_TRUE(enter.NoteLbl->isVisible());
    EXPECT_EQ(enter.NoteLbl->text(), QStringLiteral("If you work offline, you can connect later by clicking File -> Log On..."));
    EXPECT_EQ(enter.stdCancelBtn->text(), QStringLiteral("Work Offline"));
    const int startUpHeight = enter.height();
    enter.reject();

    // Showing twice without StartUp checks that the hidden note gives its space back, so the
    // height shrinks below the start-up height and stays the same on the next showing; Escape
    // rejects like Cancel.
    enter.StartUp = false;
    int heights[2];
    for (int& height : heights) {
        enter.show();
        EXPECT_FALSE(enter.NoteLbl->isVisible());
        EXPECT_FALSE(enter.NoteNLbl->isVisible());
        EXPECT_EQ(enter.stdCancelBtn->text(), QStringLiteral("Cancel"));
        height = enter.height();
        QTest::keyClick(&enter, Qt::Key_Escape);
        EXPECT_EQ(enter.result(), QDialog::Rejected);
    }
    EXPECT_LT(heights[0], startUpHeight);
    EXPECT_EQ(heights[1], heights[0]);
}

TEST(LogOnText, NamesTheRoleOfTheLevel)
{
    EXPECT_EQ(LoggedOnText(ulInstaller), QStringLiteral("Logged on with Installer access."));
    EXPECT_EQ(LoggedOnText(ulOperator), QStringLiteral("Logged on with Operator access."));
    // A level without a role name gives an empty name, hence the doubled space in the expected
    // text.
    EXPECT_EQ(LoggedOnText(3), QStringLiteral("Logged on with  access."));
}

// The cases trace the bands: below 200 the step is 10, from 200 up to 1000 it is 50, from 1000 up
// to 2000 it is 100, and from 2000 up it is 500; stepping down from a band's lower edge uses the
// band below, so 200 gives 190 and 1000 gives 950, while 10 cannot go lower and 10000 cannot go
// higher.
TEST(FindPaging, PageSizeStepsByBands)
{
    const struct {
        int from;
        bool up;
        int to;
    } cases[] = {
        {10, false, 10}, {10, true, 20}, {190, true, 200}, {200, false, 190}, {200, true, 250},
        {950, true, 1000}, {1000, false, 950}, {1000, true, 1100}, {2000, false, 1900}, {2000, true, 2500},
        {10000, true, 10000},
    };
    // The streamed value and direction name the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(PageSizeStep(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
}

TEST_F(DirectoryTest, FindPageSizeBoxStepsWithKeysAndTakesNoTyping)
{
    // The box steps by PageSizeStep: 200 goes down to 190, then up twice through 200 to 250.
    TPageSizeBox& box = *directory->Find->ICountUD;
    box.setValue(200);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.value(), 190);
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.value(), 250);
    box.setValue(1000);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.value(), 950);
    // Typing a digit changes nothing, so the value can only be changed by stepping.
    QTest::keyClicks(&box, QStringLiteral("5"));
    EXPECT_EQ(box.value(), 950);
}

TEST(FindRows, UploadHidesCharacterSignaturesOtherModesMatchTypeAndVersion)
{
    // Each row gets a 39-byte signature that is zero except for byte 11, which is the only part
    // that upload mode looks at here.
    auto node = [](char byte11, const QString& version, const QString& device) {
        QByteArray signature(39, 0);
        signature[11] = byte11;
        TCPListNode n;
        n.Children = {"10000001", "Adler", version, "", "No", "No", QString::fromLatin1(signature), "", device};
        return n;
    };
    const QString v10 = QStringLiteral("VIRURurerOR");
    // Upload mode ignores version and type, given as 0 and 0: 0x2F and 0x80 are shown while 0x30
    // and 0x7F are hidden, and a signature too short to have byte 11 is shown.
    EXPECT_TRUE(FindRowShown(fmUpload, node(0x2F, "WL 5.02.06", v10), 0, 0));
    EXPECT_FALSE(FindRowShown(fmUpload, node(0x30, "WL 5.02.06", v10), 0, 0));
    EXPECT_FALSE(FindRowShown(fmUpload, node(0x7F, "WL 5.02.06", v10), 0, 0));
    EXPECT_TRUE(FindRowShown(fmUpload, node(char(0x80), "WL 5.02.06", v10), 0, 0));
    TCPListNode shortSignature = node(0x40, "", v10);
    shortSignature.Children[cpcSignature] = QStringLiteral("short");
    EXPECT_TRUE(FindRowShown(fmUpload, shortSignature, 0, 0));

    // The version must be known for the device type, or the remaining checks would mean nothing,
    // so the test stops here if it is not.
    const int index = VersionIndex(ptWLe10, QStringLiteral("S5.02.06"));
    ASSERT_GT(index, 0);
    // In distribute mode a row is shown only when both its version and its device match the chosen
    // type and version.
    EXPECT_TRUE(FindRowShown(fmDistributeChanges, node(0, "WL 5.02.06", v10), ptWLe10, index));
    EXPECT_FALSE(FindRowShown(fmDistributeChanges, node(0, "WL 5.02.13", v10), ptWLe10, index));
    EXPECT_FALSE(FindRowShown(fmDistributeChanges, node(0, "WL 5.02.06", QStringLiteral("Ondara Zenta")), ptWLe10, index));
}

TEST_F(DirectoryTest, AddPanelPasteFillsTheFiveBoxesOnlyForFifteenDigits)
{
    TfrmAddCPID dialog(*service);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789012345"));
    QLineEdit* first = dialog.IDEdt[0];
    first->setFocus();
    // Fifteen digits split into five groups of three, and focus moves to Add once all boxes are
    // filled.
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    QStringList texts;
    for (QLineEdit* box : dialog.IDEdt) texts << box->text();
    EXPECT_EQ(texts, QStringList({"123", "456", "789", "012", "345"}));
    EXPECT_TRUE(dialog.AddBtn->hasFocus());

    // A last group that is not a number is not split: the first box pastes as any box does.
    for (QLineEdit* box : dialog.IDEdt) box->clear();
    // The last character is not a digit, so nothing is split and the other four boxes stay empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("12345678901234x"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(dialog.IDEdt[i]->text(), QString()) << i;
}

TEST_F(DirectoryTest, AddPanelTypingMovesOnAfterEachThirdDigit)
{
    TfrmAddCPID dialog(*service);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.IDEdt[0]->setFocus();
    // The letter is refused, and the third digit moves focus to the next box, so keys go to
    // whatever widget has focus.
    for (const char key : {'1', '2', 'a', '3'}) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(dialog.IDEdt[0]->text(), QStringLiteral("123"));
    EXPECT_TRUE(dialog.IDEdt[1]->hasFocus());
    // After the fifth box is filled, focus leaves the boxes for Add.
    for (const char key : QByteArray("456789012345")) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(dialog.IDEdt[4]->text(), QStringLiteral("345"));
    EXPECT_TRUE(dialog.AddBtn->hasFocus());
}

TEST_F(DirectoryTest, FindShowsTheCaptionsOfEachMode)
{
    const struct {
        int mode;
        bool marks;
        const char* title;
        const char* select;
        const char* view;  // null: hidden
        const char* item0;
        bool allData;
        bool viewEnabled;
        bool print;
    } cases[] = {
        {fmUpload, false, "Upload Parameters", "Upload", nullptr, "", false, false, false},
        {fmDistributeChanges, false, "Control Panel List", "Send", " Send ", "Changes", false, true, false},
        {fmDistributeChanges, true, "Control Panel List", "Send", " Send ", "Marks", false, false, false},
        {fmDistributeAll, false, "Control Panel List", "Send", " Send ", "Changes", true, false, false},
        {fmCompare, false, "Control Panel List", "Preview", " Show ", "Only Differences", false, true, true},
        {fmDistributeLanguage, false, "Control Panel List", "Send", nullptr, "", false, false, false},
    };
    TfrmFind& find = *directory->Find;
    find.Refresh = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        find.Mode = c.mode;
        find.MarksMode = c.marks;
        find.show();
        EXPECT_EQ(find.windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(find.stdSelect->text(), QLatin1String(c.select));
        EXPECT_EQ(find.PrintBtn->isVisible(), c.print);
        // A null view entry stands for a hidden group, and the group's enabled state is checked
        // only when it is shown.
        EXPECT_EQ(find.View->isVisible(), c.view != nullptr);
        if (c.view) {
            EXPECT_EQ(find.View->title(), QLatin1String(c.view));
            EXPECT_EQ(find.ViewItem0->text(), QLatin1String(c.item0));
            EXPECT_EQ(find.ViewItem1->isChecked(), c.allData);
            EXPECT_EQ(find.View->isEnabled(), c.viewEnabled);
        }
        EXPECT_EQ(find.stdShTypeCbo->itemText(0), QStringLiteral("Name"));
        EXPECT_EQ(find.stdGroupCbo->itemText(0), QStringLiteral("Any Group"));
        find.reject();
        // After rejecting, the title is back to the default, so each mode's caption lasts only for
        // its showing.
        EXPECT_EQ(find.windowTitle(), QStringLiteral("Control Panel List"));
    }
}

TEST_F(DirectoryTest, FindAllDataNeedsTwoYesAnswers)
{
    TfrmFind& find = *directory->Find;
    find.Refresh = false;
    find.Mode = fmDistributeChanges;
    find.show();
    const struct {
        QList<int> answers;
        bool allData;
    } cases[] = {
        {{AnswerNo}, false},
        {{AnswerYes, AnswerNo}, false},
        {{AnswerYes, AnswerYes}, true},
    };
    for (const auto& c : cases) {
        QList<int> answers = c.answers;
        QStringList asked;
        // The hook hands out the case's answers in order and counts the questions, so a No to the
        // first question must end the asking.
        SetMessageBoxHook([&](const QString& text, int) {
            asked << text;
            return answers.isEmpty() ? int(AnswerNo) : answers.takeFirst();
        });
        // ViewItem0 is checked again before each click, so that clicking ViewItem1 is always a
        // change that asks.
        find.ViewItem0->setChecked(true);
        QTest::mouseClick(find.ViewItem1, Qt::LeftButton);
        EXPECT_EQ(find.ViewItem1->isChecked(), c.allData);
        EXPECT_EQ(asked.size(), c.answers.size());
    }
    // Once confirmed, no more questions for this showing.
    int questions = 0;
    // After two Yes answers the choice sticks for this showing: this hook would refuse, and zero
    // questions shows that nothing was asked.
    SetMessageBoxHook([&](const QString&, int) { return ++questions, int(AnswerNo); });
    find.ViewItem0->setChecked(true);
    QTest::mouseClick(find.ViewItem1, Qt::LeftButton);
    EXPECT_TRUE(find.ViewItem1->isChecked());
    EXPECT_EQ(questions, 0);
    find.reject();
}
