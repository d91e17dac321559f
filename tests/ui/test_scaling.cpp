// Form helpers: placing windows on a given screen, the program font, enlarging forms for a large
// font and stretching them to a large screen.
#include "ui/FormScaling.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Rounds v × f to the nearest integer, with halves going away from zero, as every expected
// geometry below is computed. For example, 16 × 1024 / 600 ≈ 27.3 gives 27.
int scaled(int v, double f) { return int(std::lround(v * f)); }

// Builds a screen of the given pixel size at the given origin and dpi. The origin defaults to
// (0,0) and the dpi to 96.
ScreenInfo screen(int width, int height, double dpi = 96, QPoint origin = {})
{
    return {QRect(origin, QSize(width, height)), dpi};
}

// ---- Placing

TEST(Placing, BoxesAndWindowsOverAReferenceOnAGivenScreen)
{
    // Each case gives a reference geometry and a box size. It also says whether the 60-pixel
    // clearance above the screen's bottom is kept, and gives the expected top-left corner of the
    // box.
    struct Case {
        const char* what;
        ScreenInfo screen;
        QRect reference;
        QSize box;
        bool taskbarMargin;
        QPoint expected;
    };
    // A 360×120 box over {100,100,600,400} centres at 100+(600−360)/2 = 220, 100+(400−120)/2 =
    // 240. Over the strip at y 600 it would sit at 624, and the margin lifts it to 768−60−120 =
    // 588. Over {0,700,1024,100} it would reach 810, so it is clamped to 768−120 = 648. At x 870
    // it would pass 1024, so it moves to 1024−360 = 664.
    const Case cases[] = {
        {"centred", screen(1024, 768), {100, 100, 600, 400}, {360, 120}, true, {220, 240}},
        {"box at 144 dpi size", screen(1024, 768), {100, 100, 600, 400}, {540, 180}, true, {130, 210}},
        {"reference at the bottom: 60 px clear", screen(1024, 768), {0, 600, 1024, 168}, {360, 120}, true, {332, 588}},
        {"CentreOver: no margin", screen(1024, 768), {0, 600, 1024, 168}, {360, 120}, false, {332, 624}},
        {"CentreOver at the very bottom", screen(1024, 768), {0, 700, 1024, 100}, {360, 120}, false, {332, 648}},
        {"past the right edge", screen(1024, 768), {900, 100, 300, 200}, {360, 120}, true, {664, 140}},
        {"second screen to the right", screen(1024, 768, 96, {1920, 0}), {2020, 100, 600, 400}, {360, 120}, true,
         {2140, 240}},
    };
    // A fresh unshown widget per case supplies only its geometry as the reference.
    for (const Case& c : cases) {
        QWidget reference;
        reference.setGeometry(c.reference);
        EXPECT_EQ(PlaceOver(&reference, c.box, c.screen, c.taskbarMargin), c.expected) << c.what;
    }
    // With no reference the box centres on the screen itself: (1024−360)/2 = 332 and (768−120)/2 =
    // 324.
    EXPECT_EQ(PlaceOver(nullptr, {360, 120}, screen(1024, 768), true), QPoint(332, 324)) << "no reference: the screen";
}

// ---- Program font

TEST(ProgramFont, MessageFontHeightOnlyAt96DpiAndWhenTheScreenCarriesIt)
{
    struct Case {
        int window, message;
        ScreenInfo screen;
        int expected;
    } cases[] = {
        {13, 16, screen(1024, 768), 16},        // 1.23 < 768 / 600
        {13, 17, screen(1024, 768), 13},        // 1.31: too large for the screen
        {13, 17, screen(1600, 1200), 17},       // 1.31 < 2
        {13, 16, screen(1024, 768, 120), 13},   // not 96 dpi
        {13, 0, screen(1024, 768), 13},         // no message font height
        {13, 11, screen(1024, 768), 11},        // a smaller message font is taken too
    };
    // The message height is taken only at 96 dpi, and only while message/window stays below screen
    // height / 600. So 16/13 ≈ 1.23 passes on a 768-pixel screen (1.28), 17/13 ≈ 1.31 fails there
    // but passes at 1200 (2.0), and a zero message height keeps the window's.
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFontHeightFor(c.window, c.message, c.screen), c.expected)
            << c.window << " / " << c.message << " at " << c.screen.dpi;
}

TEST(ProgramFont, LabelsAndFormsTakeItOtherControlsKeepTheirs)
{
    // ProgramFontHeight and ProgramFontName are globals that ApplyProgramFont reads. They are
    // saved here and put back at the end so later tests see the old values.
    const int oldHeight = ProgramFontHeight;
    const QString oldName = ProgramFontName;
    ProgramFontHeight = 15;
    ProgramFontName = QStringLiteral("DejaVu Serif");

    QWidget form;
    auto* label = new QLabel(QStringLiteral("Zone"), &form);
    auto* edit = new QLineEdit(&form);
    const QFont editFont = edit->font();
    // Each widget is passed in turn. The edit box has no font of its own yet, so its 15 pixels
    // come through the form rather than from its own call.
    for (QWidget* w : {&form, static_cast<QWidget*>(label), static_cast<QWidget*>(edit)}) ApplyProgramFont(w);
    EXPECT_EQ(form.font().pixelSize(), 15);
    EXPECT_EQ(label->font().pixelSize(), 15);
    EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(edit->font().pixelSize(), 15) << "inherits the form's font";
    // Once the edit has an explicit 9-point font, a further ApplyProgramFont must not replace it.
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ApplyProgramFont(edit);
    EXPECT_EQ(edit->font().pointSize(), 9) << "an edit box is left alone";

    ProgramFontHeight = oldHeight;
    ProgramFontName = oldName;
}

// ---- A form with absolutely placed controls, and one inside a layout

struct TestForm {
    // Owns the form. Every other field points to a child that Qt deletes together with the form.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QGroupBox* group;
    QLabel* inGroup;
    QLineEdit* editInGroup;
    QLabel* label;
    QLineEdit* edit;
    QTableWidget* grid;
    QTreeWidget* list;
    QPushButton* button;
    QWidget* panel;
    QLabel* managed;

    // The default 11-pixel font is the base that the ScaleToProgramFont tests divide by, as in 14
    // / 11.
    explicit TestForm(int fontPixels = 11)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(fontPixels);
        form->setFont(font);
        form->setObjectName(QStringLiteral("frmTest"));
        // A 780×560 form with controls at fixed geometries. The group's label and edit are placed
        // relative to the group, not the form.
        form->setGeometry(0, 0, 780, 560);
        group = place(new QGroupBox(QStringLiteral("Zones"), form.get()), {20, 20, 300, 200});
        inGroup = place(new QLabel(QStringLiteral("Name"), group), {10, 30, 100, 16});
        editInGroup = place(new QLineEdit(group), {10, 60, 120, 22});
        label = place(new QLabel(QStringLiteral("Panel ID"), form.get()), {340, 20, 120, 16});
        edit = place(new QLineEdit(form.get()), {340, 50, 150, 22});
        grid = place(new QTableWidget(2, 3, form.get()), {20, 240, 400, 150});
        grid->verticalHeader()->hide();
        // Column widths become 60, 80 and 100, so later checks can see whether widths stay in
        // proportion.
        for (int c = 0; c < 3; ++c) grid->setColumnWidth(c, 60 + 20 * c);
        list = place(new QTreeWidget(form.get()), {440, 240, 300, 150});
        list->setColumnCount(2);
        list->setColumnWidth(0, 100);
        list->setColumnWidth(1, 120);
        button = place(new QPushButton(QStringLiteral("Apply"), form.get()), {500, 500, 80, 26});
        // The panel's label is placed by a layout rather than by setGeometry. It shows that
        // layout-managed children are left alone.
        panel = place(new QWidget(form.get()), {20, 420, 300, 40});
        managed = new QLabel(QStringLiteral("laid out"), panel);
        (new QHBoxLayout(panel))->addWidget(managed);
    }

    // Sets the geometry and returns the same pointer with its own type, so creating and placing
    // fit in one assignment.
    template <class W> W* place(W* w, QRect r)
    {
        w->setGeometry(r);
        return w;
    }

    // Snapshot of the form and every descendant's geometry, keyed by pointer, for before/after
    // comparison. Child geometries are relative to their parents.
    std::map<QWidget*, QRect> geometries() const
    {
        std::map<QWidget*, QRect> all{{form.get(), form->geometry()}};
        for (QWidget* w : form->findChildren<QWidget*>()) all[w] = w->geometry();
        return all;
    }
};

// ---- Stretching to the screen

class ScaleToScreenTest : public ::testing::Test {
protected:
    // ScaleToScreen acts only while armed, and it disarms itself. Re-arming in TearDown and
    // clearing the parameter-grid scaler keep one test's state out of the next.
    void SetUp() override { ArmScaleToScreen(); }
    void TearDown() override
    {
        SetParamGridScaler({});
        ArmScaleToScreen();
    }
};

TEST_F(ScaleToScreenTest, StretchesPositionsAndTheHeightsOfBoxesLabelsGridsAndPanels)
{
    // fx and fy are the factors the screen implies: 1600/800 = 2 and 1200/600 = 2. At 192 dpi,
    // 3200/800 = 4 is halved by 96/192. At 1280×1024 the factors are 1.6 and 1024/600 ≈ 1.707.
    struct Case {
        ScreenInfo screen;
        double fx, fy;
    } cases[] = {
        {screen(1600, 1200), 2.0, 2.0},
        {screen(3200, 2400, 192), 2.0, 2.0},  // 96 / dpi
        {screen(1280, 1024), 1.6, 1024 / 600.0},
    };
    for (const Case& c : cases) {
        TestForm t;
        const auto before = t.geometries();
        // Armed again for every case, since the previous case's call disarmed the switch.
        ArmScaleToScreen();
        ScaleToScreen(t.form.get(), c.screen);
        EXPECT_FALSE(ScaleToScreenArmed());

        // Left, top and width are scaled by the factors, and the height is scaled by fy only when
        // stretchHeight is set. For example, the label {340,20,120,16} at 1280×1024 becomes
        // {544,34,192,27}.
        auto expect = [&](QWidget* w, bool stretchHeight) {
            const QRect b = before.at(w);
            const QRect expected(scaled(b.left(), c.fx), scaled(b.top(), c.fy), scaled(b.width(), c.fx),
                                 stretchHeight ? scaled(b.height(), c.fy) : b.height());
            EXPECT_EQ(w->geometry(), expected) << w->metaObject()->className() << " at " << c.screen.geometry.width();
        };
        for (QWidget* w : {static_cast<QWidget*>(t.group), static_cast<QWidget*>(t.inGroup),
                           static_cast<QWidget*>(t.label), static_cast<QWidget*>(t.grid),
                           static_cast<QWidget*>(t.list), t.panel})
            expect(w, true);
        // Edit boxes and buttons are moved and widened but keep their heights.
        for (QWidget* w : {static_cast<QWidget*>(t.edit), static_cast<QWidget*>(t.editInGroup),
                           static_cast<QWidget*>(t.button)})
            expect(w, false);
        EXPECT_EQ(t.form->geometry(), before.at(t.form.get())) << "the form keeps its size";
        EXPECT_EQ(t.managed->geometry(), before.at(t.managed)) << "a laid-out label is left to its layout";
        EXPECT_EQ(t.list->columnWidth(0), 100) << "list view columns are not stretched to the screen";
    }
}

TEST_F(ScaleToScreenTest, SecondCallWithoutArmingAndNarrowScreensChangeNothing)
{
    TestForm t;
    // The fixture armed the switch, so this call stretches the form and disarms. The second call
    // runs unarmed and must leave every geometry as the first left it.
    ScaleToScreen(t.form.get(), screen(1600, 1200));
    const auto once = t.geometries();
    ScaleToScreen(t.form.get(), screen(1600, 1200));
    EXPECT_EQ(t.geometries(), once);

    TestForm narrow;
    const auto before = narrow.geometries();
    ArmScaleToScreen();
    // An 800×600 screen gives factors of 1, so nothing moves and the armed switch is not used up.
    ScaleToScreen(narrow.form.get(), screen(800, 600));
    EXPECT_EQ(narrow.geometries(), before);
    EXPECT_TRUE(ScaleToScreenArmed()) << "a screen that needs no stretching leaves the switch for the next form";
}

TEST_F(ScaleToScreenTest, StringGridsGetFontRowsAndColumnsThatFillTheirWidth)
{
    TestForm t;
    ScaleToScreen(t.form.get(), screen(1600, 1200));
    // Rows are set to the font's pixel height plus 8, both as the default section size and on the
    // rows that already exist.
    const int rowHeight = FontPixelHeight(t.grid->font()) + 8;
    EXPECT_EQ(t.grid->verticalHeader()->defaultSectionSize(), rowHeight);
    EXPECT_EQ(t.grid->rowHeight(1), rowHeight);

    // The client width is the widget width minus the frame on both sides. The columns plus 3 must
    // equal it minus 4, which means the columns fill the visible width.
    const int client = t.grid->width() - 2 * t.grid->frameWidth();
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += t.grid->columnWidth(c);
    EXPECT_EQ(sum + 3, client - 4);
    // The widths were 60, 80 and 100, so a proportional refit keeps column 0 narrower than column
    // 2.
    EXPECT_LT(t.grid->columnWidth(0), t.grid->columnWidth(2)) << "in proportion to the old widths";
}

TEST_F(ScaleToScreenTest, ParameterGridsGoToTheirScaler)
{
    TestForm t;
    t.grid->setObjectName(QStringLiteral("ZoneGrid"));
    QWidget* handled = nullptr;
    double factor = 0;
    // The scaler claims only the grid named ZoneGrid and records the grid and the vertical factor
    // it receives. Because it returns true, that grid's columns are not refitted, as checked
    // below.
    SetParamGridScaler([&](QWidget* grid, double fy) {
        if (grid->objectName() != QLatin1String("ZoneGrid")) return false;
        handled = grid;
        factor = fy;
        return true;
    });
    const int firstColumn = t.grid->columnWidth(0);
    ScaleToScreen(t.form.get(), screen(1600, 1200));
    EXPECT_EQ(handled, t.grid);
    EXPECT_DOUBLE_EQ(factor, 2.0);
    EXPECT_EQ(t.grid->columnWidth(0), firstColumn) << "not refitted as a string grid";
}

// ---- Enlarging for a large font

TEST(ScaleToProgramFont, EnlargesControlsByTheirAnchors)
{
    // A 14-pixel form gives f = 14/11 ≈ 1.273 against the 11-pixel base.
    TestForm t(14);
    // The anchors decide which edge stays put: a right anchor keeps the right edge, top plus
    // bottom keeps the height, and bottom without top keeps the bottom edge.
    SetAnchors(t.button, Qt::RightEdge | Qt::TopEdge);
    SetAnchors(t.list, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    SetAnchors(t.label, Qt::LeftEdge | Qt::BottomEdge);
    const auto before = t.geometries();
    ScaleToProgramFont(t.form.get(), screen(1024, 768));

    const double f = 14 / 11.0;
    auto rect = [&](QWidget* w) { return before.at(w); };
    // The group's label {10,30,100,16} becomes {13,38,127,20}.
    const QRect g = rect(t.inGroup);
    EXPECT_EQ(t.inGroup->geometry(), QRect(scaled(g.left(), f), scaled(g.top(), f), scaled(g.width(), f),
                                           scaled(g.height(), f)));
    const QRect e = rect(t.edit);
    EXPECT_EQ(t.edit->geometry(), QRect(scaled(e.left(), f), scaled(e.top(), f), scaled(e.width(), f), e.height()))
        << "an edit box keeps its height";
    const QRect b = rect(t.button);
    EXPECT_EQ(t.button->geometry().right(), b.right()) << "anchored right: keeps its right edge";
    // 80 × 1.273 rounds to 102. The left edge moves so that the right edge stays where it was.
    EXPECT_EQ(t.button->width(), scaled(b.width(), f));
    const QRect l = rect(t.list);
    EXPECT_EQ(t.list->height(), l.height()) << "anchored top and bottom: keeps its height";
    // Unlike with ScaleToScreen, list columns are enlarged here: 120 becomes 153.
    EXPECT_EQ(t.list->columnWidth(1), scaled(120, f));
    const QRect lb = rect(t.label);
    EXPECT_EQ(t.label->geometry().bottom(), lb.bottom()) << "not anchored top: keeps its bottom edge";
    EXPECT_EQ(t.label->height(), scaled(lb.height(), f));
    EXPECT_EQ(t.managed->geometry(), rect(t.managed));
}

TEST(ScaleToProgramFont, TwelvePixelFontAndTheFormsSizeAndLimits)
{
    TestForm t(12);
    t.form->setMinimumSize(400, 300);
    ScaleToProgramFont(t.form.get(), screen(1024, 768));
    // fy = 12/11 ≈ 1.0909 and fx ≈ 1.1009. The minimum 400×300 becomes 436×327, the form's width
    // 780 becomes 851 and its height 560 becomes 617, and the label's 120×16 becomes 132×17.
    const double fy = 12 / 11.0, fx = fy + 0.01;
    EXPECT_EQ(t.form->minimumSize(), QSize(scaled(400, fy), scaled(300, fy)));
    EXPECT_EQ(t.form->width(), scaled(780, fy));
    EXPECT_EQ(t.form->height(), scaled(560, fx));
    EXPECT_EQ(t.label->width(), scaled(120, fx));
    EXPECT_EQ(t.label->height(), scaled(16, fy));
}

TEST(ScaleToProgramFont, LeavesFormsAloneWhenNothingCalledForIt)
{
    // Every case must leave all geometries untouched. The cases are a 600-pixel-high screen, the
    // 11-pixel base font, 16/11 ≈ 1.45 above 768/600 = 1.28, and 120 dpi.
    struct Case {
        const char* what;
        int font;
        ScreenInfo screen;
    } cases[] = {
        {"600-pixel screen", 14, screen(1024, 600)},
        {"standard font", 11, screen(1024, 768)},
        {"enlargement beyond the screen", 16, screen(1024, 768)},
        {"other dpi: the form follows the screen itself", 14, screen(1024, 768, 120)},
    };
    for (const Case& c : cases) {
        TestForm t(c.font);
        const auto before = t.geometries();
        ScaleToProgramFont(t.form.get(), c.screen);
        EXPECT_EQ(t.geometries(), before) << c.what;
    }

    TestForm own(14);
    // With "Scaled" set to false, the 120-dpi case still enlarges the controls (120 becomes 153)
    // while the form itself stays 780×560.
    own.form->setProperty("Scaled", false);
    ScaleToProgramFont(own.form.get(), screen(1024, 768, 120));
    EXPECT_EQ(own.label->width(), scaled(120, 14 / 11.0)) << "a form that does not scale itself is enlarged";
    EXPECT_EQ(own.form->size(), QSize(780, 560)) << "but its size stays at other than 96 dpi";
}

} // namespace
