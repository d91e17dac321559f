// Gallery of the parameter editing controls: lays out every kind of box and the zone and user
// grids over real rows of the v10 map and a real image, and writes a screenshot of each state.
// Usage: controls_gallery <output folder> [suffix]; run it at 96 and at 144 dpi (QT_FONT_DPI).
#include "core/DataModule.h"
#include "ui/MessageBoxes.h"
#include "controls/ColListView.h"
#include "controls/ControlsCommon.h"
#include "controls/HintWin.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/ProgramMaps.h"
#include "tests/support/ClippedTexts.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Set once in main from the arguments; save names each picture outDir/name+suffix.png, so runs at
// 96 and 144 dpi with different suffixes can write into one folder without overwriting each other.
QString outDir, suffix;
// Assigned in main before fillImage; write, addBox and makeGrid all look their rows up through it,
// so none of them may run before main sets it.
TParamWLe10* wle10 = nullptr;  // the map the pictures show
// main turns any nonzero count into exit code 1, so a clipped text fails the run even when every
// picture was written.
int faults = 0;                // pictures not written, texts that do not fit

// Writes the picture and checks that every text of it fits its widget.
void save(QWidget* w, const QString& name)
{
    // Pending events such as a focus change or an opened list are handled first so the grab shows
    // the state the caller just set up.
    QCoreApplication::processEvents();
    const QString path = QDir(outDir).filePath(name + suffix + QStringLiteral(".png"));
    // A failed write is counted, but the clipped-text check below still runs on the same widget.
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++faults;
    }
    // Each text ClippedTexts reports for w is printed under the picture's name and counted as a
    // fault.
    for (const QString& clipped : ClippedTexts(w)) {
        std::fprintf(stderr, "%s: clipped %s\n", qPrintable(name), qPrintable(clipped));
        ++faults;
    }
}

void write(const char* row, int item, const QString& text)
{
    // UpdValues is given a mutable local copy, since in 'R' mode it fills its text argument and
    // the caller's text is const here.
    QString t = text;
    wle10->Row(QLatin1String(row)).UpdValues(t, item, 'W');
}

void fillImage(TData1& data)
{
    // zones and types are parallel arrays: entry i of each describes zone i + 1.
    const char* zones[] = {"Front door", "Hall PIR", "Kitchen smoke", "Garage", "Back door", "Bedroom PIR"};
    const char* types[] = {"Entry/Exit", "Follower", "Fire", "Normal", "Entry/Exit", "Normal"};
    TParameter& type = wle10->Row(QStringLiteral("ZoType"));
    for (int i = 0; i < 6; ++i) {
        write("ZoLCD", i + 1, QString::fromLatin1(zones[i]));
        // The lookup entry is selected by its full "Name=value" string, e.g. "Fire=" followed by
        // GetLookUpValByName("Fire"); if no entry matches, indexOf gives -1.
        type.LookUpIndex = type.GetLookUpList().indexOf(QString::fromLatin1(types[i]) + u'=' +
                                                       QString::number(type.GetLookUpValByName(QString::fromLatin1(types[i]))));
        // The text is empty; the value written is the one chosen through LookUpIndex just above,
        // as with ZoArmPe below.
        write("ZoType", i + 1, {});
        TParameter& armPe = wle10->Row(QStringLiteral("ZoArmPe"));
        // i % 2 alternates entries 0 and 1 over zones 1 to 6, so both choices appear in the grid.
        armPe.LookUpIndex = i % 2;
        write("ZoArmPe", i + 1, {});
    }
    const char* users[] = {"Master", "Anna Berg", "Carl Diaz", "Eve Foster"};
    const char* codes[] = {"1234", "2580", "1397", "4826"};
    // Users 1 to 4 get a name and a code; codes are four digits like the code box's contents.
    for (int i = 0; i < 4; ++i) {
        write("UserName", i + 1, QString::fromLatin1(users[i]));
        write("UserCode", i + 1, QString::fromLatin1(codes[i]));
    }
    write("SySDelay", 1, QStringLiteral("15"));
    write("GeExTime", 1, QStringLiteral("30"));
    write("GeExTime", 2, QStringLiteral("45"));
    write("GeExTime", 3, QStringLiteral("60"));
    write("GeEnTime", 1, QStringLiteral("20"));
    data.ParData->Buffer()[3572] = 0x22;  // two weekdays of the arming schedule
}

// One form with its boxes; generated boxes are kept in boxes too, and the named pointers are the
// ones shootBoxes drives. All boxes are children of form and go with it.
struct BoxForm {
    QWidget form;
    std::vector<TParEdit*> boxes;
    TParEdit* text = nullptr;
    TParEdit* number = nullptr;
    TParEdit* code = nullptr;
    TParEdit* lookup = nullptr;
    TParEdit* check = nullptr;
    TParEdit* table = nullptr;
};

// Positions and widths are scaled by the form's DpiScale; the height is the larger of ScaledPx(21,
// s) and the font height plus 8, e.g. a 16 px font needs 24 px when that exceeds the scaled 21.
TParEdit* addBox(BoxForm& f, const char* row, int item, int top, int width, int labelPos = 16, bool generate = false)
{
    const double s = DpiScale(&f.form);
    const int h = std::max(ScaledPx(21, s), f.form.fontMetrics().height() + 8);
    auto* b = new TParEdit(&f.form);
    b->Parameter = &wle10->Row(QLatin1String(row));
    b->ParamIndex = item;
    b->LabelPosition = labelPos;
    b->AutoGenerate = generate;
    b->setGeometry(ScaledPx(190, s), ScaledPx(top, s), ScaledPx(width, s), h);
    // GeneratedBoxes is read only after Loaded, and its boxes are added so buildBoxes shows and
    // fills them with the rest.
    b->Loaded();
    f.boxes.push_back(b);
    for (TParEdit* g : b->GeneratedBoxes()) f.boxes.push_back(g);
    return b;
}

void buildBoxes(BoxForm& f)
{
    const double s = DpiScale(&f.form);
    f.form.setObjectName(QStringLiteral("frmGallery"));
    f.form.setWindowTitle(QStringLiteral("Vantor"));
    f.form.resize(ScaledPx(420, s), ScaledPx(300, s));
    f.text = addBox(f, "UserName", 2, 16, 150);
    f.number = addBox(f, "SySDelay", 1, 46, 50);
    f.code = addBox(f, "UserCode", 2, 76, 60);
    f.lookup = addBox(f, "ZoType", 1, 106, 120);
    addBox(f, "ZoArmPe", 2, 136, 60);
    f.check = addBox(f, "AdSchFFr", 1, 166, 21);
    // The only box built with generate set, so GeExTime may bring further boxes into f.boxes.
    f.table = addBox(f, "GeExTime", 1, 196, 50, 16, true);
    // The form is shown first; each box, and its label where it has one, is then shown and filled
    // with SetText.
    f.form.show();
    for (TParEdit* b : f.boxes) {
        b->show();
        if (b->Label()) b->Label()->show();
        b->SetText();
    }
}

void shootBoxes()
{
    {
        BoxForm f;
        buildBoxes(f);
        save(&f.form, QStringLiteral("boxes_normal"));
        // The states below are shot in sequence on one form, so each picture shows the focus left
        // by the step before it.
        f.text->setFocus();
        f.text->selectAll();
        save(&f.form, QStringLiteral("boxes_focused_text"));
        f.lookup->setFocus();
        save(&f.form, QStringLiteral("boxes_focused_lookup"));
        f.lookup->ViewCombo();
        save(&f.form, QStringLiteral("boxes_list_open"));
        // The list is closed before moving on so it does not appear in the later pictures.
        f.lookup->CloseCombo();
        f.check->setFocus();
        save(&f.form, QStringLiteral("boxes_focused_check"));
        // Error: an out-of-range value typed; the box keeps it and the focus after the message.
        f.number->setFocus();
        f.number->selectAll();
        QTest::keyClicks(f.number, QStringLiteral("99"));
        // ErrorCheck is called directly instead of leaving the box; the hook set in main answers
        // its message, so no box opens here.
        f.number->ErrorCheck();
        QCoreApplication::processEvents();
        save(&f.form, QStringLiteral("boxes_error"));
        // The program's own box, looked for until it is up (at most 5 s) so that nothing hangs.
        SetMessageBoxHook({});
        QTimer poll;
        QDeadlineTimer deadline(5000);
        // Every 20 ms: returns while no modal box is up and 5 s have not passed; otherwise stops
        // polling and either counts a fault or shoots and closes the box, which lets ShowMsg
        // return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box && !deadline.hasExpired()) return;
            poll.stop();
            if (!box) {
                std::fprintf(stderr, "message_box: no box appeared\n");
                ++faults;
                return;
            }
            save(box, QStringLiteral("message_box"));
            box->close();
        });
        poll.start(20);
        ShowMsg(QStringLiteral("'99' is not a valid value! Enter a value from 0 to 63."), MsgKind::Information);
        // The silent hook is restored so no later message opens a real box and blocks the run.
        SetMessageBoxHook([](const QString&, int) { return 1; });
    }
    {
        BoxForm f;
        buildBoxes(f);
        // Generated boxes are in f.boxes too, so every box is shown disabled.
        for (TParEdit* b : f.boxes) b->SetEnabled(false);
        save(&f.form, QStringLiteral("boxes_disabled"));
    }
    {
        // MarkMode is global: set before building so the boxes are made in mark mode, and reset
        // after the shot so the following grids start without it.
        MarkMode = true;
        BoxForm f;
        buildBoxes(f);
        // Only three boxes are marked, so the picture shows marked and unmarked boxes side by
        // side.
        for (TParEdit* b : {f.text, f.lookup, f.check}) {
            b->Marked = true;
            b->update();
        }
        save(&f.form, QStringLiteral("boxes_marked"));
        MarkMode = false;
    }
}

// Loaded and SetText run after show; FitColumnWidths runs only when widths is non-empty, so the
// times grid keeps its own widths.
TParamGrid* makeGrid(QWidget* form, const char* first, QRect geometry, const std::vector<int>& widths)
{
    auto* g = new TParamGrid(form);
    g->Parameter = &wle10->Row(QLatin1String(first));
    g->setGeometry(geometry);
    g->show();
    g->Loaded();
    g->SetText();
    if (!widths.empty()) g->FitColumnWidths();
    return g;
}

void shootGrids()
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmGrids"));
    const double s = DpiScale(&form);
    form.resize(ScaledPx(900, s), ScaledPx(330, s));
    form.show();
    const std::vector<int> zoneWidths{30, 149, 67, 44, 44, 44, 42, 41, 54, 45, 48, 41, 37};
    TParamGrid* zones = makeGrid(&form, "ZoLCD", QRect(ScaledPx(8, s), ScaledPx(8, s), ScaledPx(884, s), ScaledPx(314, s)), zoneWidths);
    save(&form, QStringLiteral("grid_zones_normal"));
    zones->setFocus();
    zones->MoveTo(1, 2);
    save(&form, QStringLiteral("grid_zones_focused"));
    zones->MoveTo(2, 3);
    zones->ParamEditor->ViewCombo();
    save(&form, QStringLiteral("grid_zones_list_open"));
    zones->ParamEditor->CloseCombo();
    for (int row = 1; row <= 33; ++row)
        for (int col = 10; col < zones->ColCount(); ++col) zones->CellSetEnabled(col, row, false, row > 4);
    zones->viewport()->update();
    save(&form, QStringLiteral("grid_zones_disabled_cells"));
    // The whole form is disabled for one shot and enabled again so the marked picture shows an
    // enabled grid.
    form.setEnabled(false);
    save(&form, QStringLiteral("grid_zones_disabled"));
    form.setEnabled(true);

    MarkMode = true;
    zones->CellSetMarked(1, 1, true, true);
    zones->CellSetMarked(2, 3, true, true);
    zones->CellSetMarked(3, 2, true, true);
    zones->setFocus();
    zones->MoveTo(2, 3);
    save(&form, QStringLiteral("grid_zones_marked"));
    MarkMode = false;

    QWidget usersForm;
    usersForm.setObjectName(QStringLiteral("frmUsers"));
    usersForm.resize(ScaledPx(460, s), ScaledPx(240, s));
    usersForm.show();
    TParamGrid* users = makeGrid(&usersForm, "UserName", QRect(ScaledPx(8, s), ScaledPx(8, s), ScaledPx(444, s), ScaledPx(224, s)),
                                 {50, 180, 80, 100});
    save(&usersForm, QStringLiteral("grid_users_normal"));
    users->setFocus();
    users->MoveTo(2, 2);
    users->ParamEditor->selectAll();
    // 12 is typed into the cell and ErrorCheck is called directly so the cell's error state is
    // shot; main's hook answers the message.
    QTest::keyClicks(users->ParamEditor, QStringLiteral("12"));
    users->ParamEditor->ErrorCheck();
    save(&usersForm, QStringLiteral("grid_users_error"));

    QWidget timesForm;
    timesForm.resize(ScaledPx(260, s), ScaledPx(200, s));
    timesForm.show();
    makeGrid(&timesForm, "GeExTime", QRect(ScaledPx(8, s), ScaledPx(8, s), ScaledPx(244, s), ScaledPx(184, s)), {});
    save(&timesForm, QStringLiteral("grid_shrunk"));
}

void shootLists()
{
    QWidget form;
    const double s = DpiScale(&form);
    form.resize(ScaledPx(560, s), ScaledPx(180, s));
    // The hidden tree is what LoadItems reads: each top node is named by the ID and holds one
    // child per column text, the ID included.
    auto* tree = new QTreeWidget(&form);
    tree->hide();
    const QStringList rows[] = {
        {QStringLiteral("100231"), QStringLiteral("Harbour Street Pharmacy"), QStringLiteral("S5.02.06"), QStringLiteral("No")},
        {QStringLiteral("100187"), QStringLiteral("Lindqvist residence"), QStringLiteral("S5.01.11"), QStringLiteral("Yes")},
        {QStringLiteral("100442"), QStringLiteral("Northgate Storage Unit 14"), QStringLiteral("S5.02.06"), QStringLiteral("Unknown")},
    };
    for (const QStringList& r : rows) {
        auto* node = new QTreeWidgetItem(tree, QStringList{r.first()});
        for (const QString& c : r) new QTreeWidgetItem(node, QStringList{c});
    }
    auto* view = new TColListViewTxt(&form);
    view->setColumnCount(4);
    view->setHeaderLabels({QStringLiteral("Control Panel ID"), QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Armed")});
    view->FieldNames = QStringList{QStringLiteral("0=2"), QStringLiteral("1=0"), QStringLiteral("2=0"), QStringLiteral("3=0")};
    view->TreeView = tree;
    view->setGeometry(ScaledPx(8, s), ScaledPx(8, s), ScaledPx(544, s), ScaledPx(164, s));
    view->LoadItems();
    // Emitted directly, as a click on the Name header would emit it.
    emit view->header()->sectionClicked(1);
    // c + 1 < columnCount leaves the last column's width as it is.
    for (int c = 0; c + 1 < view->columnCount(); ++c) view->resizeColumnToContents(c);
    form.show();
    save(&form, QStringLiteral("colistview"));

    THintWin hint;
    // A static setting, set before ShowHintWin and left so for the rest of the run.
    THintWin::RequireActivePointer = false;
    QLabel label(QStringLiteral("Northgate Storage Unit 14, building C"), &form);
    // The label is 80 px wide, narrower than its text, and its width is what ShowHintWin is given.
    label.setGeometry(ScaledPx(8, s), ScaledPx(150, s), ScaledPx(80, s), ScaledPx(20, s));
    label.show();
    hint.ShowHintWin(&label, -2, label.width(), label.text(), -2);
    save(&hint, QStringLiteral("hint_window"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Widget tests and screenshots never need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without arguments pictures go to the current folder with no suffix; mkpath creates the
    // folder when it is missing.
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(outDir);
    // Answers every message with 1 so no real box blocks the run; shootBoxes lifts it only around
    // its one message box picture.
    SetMessageBoxHook([](const QString&, int) { return 1; });

    DataModuleFolders folders;
    folders.openSettings = false;
    TData1 data(nullptr, folders);
    QObject maps;
    wle10 = CreateParamMaps(&maps, data).wle10;
    data.ParData->allocateBuffer(4096);
    // Both ParData and Temp get 4096-byte buffers before fillImage writes the rows.
    data.Temp->allocateBuffer(4096);
    fillImage(data);

    shootBoxes();
    shootGrids();
    shootLists();
    // The count is printed only when there are faults, and the exit code is 1 exactly then.
    if (faults) std::fprintf(stderr, "%d faults\n", faults);
    return faults ? 1 : 0;
}
