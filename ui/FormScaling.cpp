#include "ui/FormScaling.h"

#include "core/MessageTexts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <cmath>
#include <vector>

int ProgramFontHeight = 0;
QString ProgramFontName;

namespace {

QPointer<QWidget>& mainWindowSlot()
{
    static QPointer<QWidget> window;
    return window;
}

QPointer<QWidget>& referenceSlot()
{
    static QPointer<QWidget> form;
    return form;
}

ParamGridScaler& paramGridScaler()
{
    static ParamGridScaler scaler;
    return scaler;
}

bool& scaleToScreenArmed()
{
    static bool armed = true;
    return armed;
}

const char* const AnchorsProperty = "anchors";
const char* const PlacedProperty = "placedByProgram";

int scaled(int value, double factor) { return int(std::lround(value * factor)); }

bool isDpi96(double dpi) { return std::abs(dpi - 96.0) < 0.5; }

// ---- The controls of a form

// Widgets whose child widgets are their own parts (viewport, scroll bars, inner edit boxes), not
// controls of the form.
bool hasOnlyParts(const QWidget* w)
{
    return (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w)) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w);
}

bool layoutHolds(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && layoutHolds(item->layout(), w)) return true;
    }
    return false;
}

// A widget whose geometry its parent decides: one in the parent's layout, one that a composite
// widget places itself (tab pages, splitter panes, Qt's internal "qt_" parts), and the parts of a
// main window. Scaling leaves these to their owner, which re-places them whenever it is resized.
bool geometryManaged(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent) return true;
    if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
    if (qobject_cast<const QTabWidget*>(parent) || qobject_cast<const QSplitter*>(parent) ||
        qobject_cast<const QStackedWidget*>(parent) || qobject_cast<const QMainWindow*>(parent) ||
        qobject_cast<const QToolBar*>(parent))
        return true;
    return parent->layout() && layoutHolds(parent->layout(), w);
}

void collectControls(const QWidget* container, std::vector<QWidget*>& out)
{
    QList<QWidget*> children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A scroll box's controls sit on the widget it scrolls, behind its viewport.
    if (const auto* scroll = qobject_cast<const QScrollArea*>(container))
        children = scroll->widget() ? scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)
                                    : QList<QWidget*>{};
    for (QWidget* child : children) {
        if (child->isWindow()) continue;
        out.push_back(child);
        if (!hasOnlyParts(child) || qobject_cast<QScrollArea*>(child)) collectControls(child, out);
    }
}

// Every control a form owns, nested ones included, in creation order.
std::vector<QWidget*> controlsOf(const QWidget* form)
{
    std::vector<QWidget*> controls;
    collectControls(form, controls);
    return controls;
}

// Single-line boxes keep their height: their font decides it.
bool keepsHeight(const QWidget* w, Qt::Edges anchors)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) ||
           ((anchors & Qt::TopEdge) && (anchors & Qt::BottomEdge));
}

// Panels: plain containers that only group other controls.
bool isPanel(const QWidget* w)
{
    const QMetaObject* meta = w->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject;
}

bool stretchesHeightToScreen(const QWidget* w)
{
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || isPanel(w);
}

bool isToolBarButton(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QToolBar*>(p)) return true;
    return false;
}

// ---- Grids and list views

// The width inside a grid's frame and fixed (vertical header) column.
int gridClientWidth(const QTableView* grid)
{
    int width = grid->width() - 2 * grid->frameWidth();
    if (!grid->verticalHeader()->isHidden()) width -= grid->verticalHeader()->width();
    return width;
}

// Column widths that fill the client width less 4 pixels, one pixel of grid line per column, in
// proportion to the present widths; each boundary is rounded from the running sum so that the
// rounding never adds up.
void refitColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    const int count = header->count();
    if (count == 0) return;
    long sum = 0;
    for (int c = 0; c < count; ++c) sum += header->sectionSize(c);
    const int target = gridClientWidth(grid) - 4 - count;
    if (sum <= 0 || target <= 0 || sum == target) return;
    const double factor = double(target) / double(sum);
    long running = 0;
    int boundary = 0;
    for (int c = 0; c < count; ++c) {
        running += header->sectionSize(c);
        const int next = int(std::lround(running * factor));
        header->resizeSection(c, next - boundary);
        boundary = next;
    }
}

void setDefaultRowHeight(QTableView* grid)
{
    const int height = FontPixelHeight(grid->font()) + 8;
    QHeaderView* rows = grid->verticalHeader();
    if (rows->minimumSectionSize() > height) rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
    for (int r = 0; r < rows->count(); ++r) rows->resizeSection(r, height);
}

// Grids and list views after their form was scaled: list view columns take fx (when given),
// parameter grids their design height fy, string grids the row height of their font and columns
// that fill their width.
void adjustItemViews(const std::vector<QWidget*>& controls, double listColumnFactor, double fy)
{
    for (QWidget* w : controls) {
        if (auto* list = qobject_cast<QTreeView*>(w)) {
            if (listColumnFactor <= 0) continue;
            QHeaderView* header = list->header();
            for (int c = 0; c < header->count(); ++c)
                header->resizeSection(c, scaled(header->sectionSize(c), listColumnFactor));
        } else if (auto* grid = qobject_cast<QTableView*>(w)) {
            if (paramGridScaler() && paramGridScaler()(grid, fy)) continue;
            setDefaultRowHeight(grid);
            refitColumns(grid);
        }
    }
}

bool formScalesItself(const QWidget* form)
{
    const QVariant scaledProperty = form->property("Scaled");
    return !scaledProperty.isValid() || scaledProperty.toBool();
}

// Step 2 of the font scaling for one control, by its anchors.
void scaleControlToFont(QWidget* w, double fx, double fy)
{
    const Qt::Edges anchors = AnchorsOf(w);
    const QRect old = w->geometry();
    QRect g = old;
    if (anchors & Qt::LeftEdge) g.moveLeft(scaled(old.left(), fx));
    if (!((anchors & Qt::LeftEdge) && (anchors & Qt::RightEdge))) {
        const int width = scaled(old.width(), fx);
        const int left = (anchors & Qt::LeftEdge) ? g.left() : old.left() + old.width() - width;
        g.setRect(left, g.top(), width, g.height());
    }
    if (anchors & Qt::TopEdge) g.moveTop(scaled(old.top(), fy));
    if (!keepsHeight(w, anchors)) {
        const int height = scaled(old.height(), fy);
        const int top = (anchors & Qt::TopEdge) ? g.top() : old.top() + old.height() - height;
        g.setRect(g.left(), top, g.width(), height);
    }
    w->setGeometry(g);
}

QSize scaledLimit(QSize limit, double f)
{
    auto one = [f](int v) { return v >= QWIDGETSIZE_MAX ? v : scaled(v, f); };
    return QSize(one(limit.width()), one(limit.height()));
}

// Places a window as it is shown (when its size and frame are final), then goes away.
class ShowPlacer : public QObject {
public:
    ShowPlacer(QWidget* window, std::function<QPoint(QSize)> where) : QObject(window), m_where(std::move(where))
    {
        window->installEventFilter(this);
    }
    void setWhere(std::function<QPoint(QSize)> where) { m_where = std::move(where); }
    bool pending() const { return !m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            window->move(m_where(window->frameGeometry().size()));
            m_done = true;
            deleteLater();
        }
        return false;
    }

private:
    std::function<QPoint(QSize)> m_where;
    bool m_done = false;
};

} // namespace

// ---- Screens and placing

ScreenInfo ScreenOf(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->geometry(), screen->logicalDotsPerInch()};
}

void SetMainWindow(QWidget* window) { mainWindowSlot() = window; }
QWidget* MainWindow() { return mainWindowSlot(); }

void SetReferenceForm(QWidget* form) { referenceSlot() = form; }

QWidget* ReferenceForm()
{
    QWidget* form = referenceSlot();
    if (form && form->isVisible()) return form;
    // Without a tracked activation (no tracker installed, or the form was closed): the active
    // window when it has a name.
    QWidget* active = QApplication::activeWindow();
    if (active && !active->objectName().isEmpty()) return active;
    return MainWindow();
}

QPoint PlaceOver(const QWidget* reference, QSize size, const ScreenInfo& screen, bool taskbarMargin)
{
    // The arithmetic works on a screen whose top-left corner is 0,0.
    const QPoint origin = screen.geometry.topLeft();
    std::optional<QRect> area;
    if (reference) area = reference->frameGeometry().translated(-origin);
    const QSize screenSize = screen.geometry.size();
    const QPoint local = taskbarMargin ? PlaceDialogAt(area, screenSize, size) : ::CentreOver(area, screenSize, size);
    return local + origin;
}

QPoint PlaceDialogOverReference(QSize size)
{
    QWidget* reference = ReferenceForm();
    return PlaceOver(reference, size, ScreenOf(reference), true);
}

void CentreOver(const QWidget* form, QWidget* window)
{
    if (!window) return;
    // A window not yet shown takes its natural size when shown; take it now so that it is centred
    // with the size it will have.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    QPointer<const QWidget> reference(form);
    // Without a form, or once the form is gone: over the reference form.
    auto where = [reference](QSize size) {
        return reference ? PlaceOver(reference, size, ScreenOf(reference), false) : PlaceDialogOverReference(size);
    };
    window->move(where(window->frameGeometry().size()));
    if (!window->isVisible()) PlaceWhenShown(window, where);
}

void PlaceWhenShown(QWidget* window, std::function<QPoint(QSize)> where)
{
    for (QObject* child : window->children()) {
        auto* placer = dynamic_cast<ShowPlacer*>(child);
        if (placer && placer->pending()) {
            placer->setWhere(std::move(where));
            return;
        }
    }
    new ShowPlacer(window, std::move(where));
}

void MarkPlacedByProgram(QWidget* window) { window->setProperty(PlacedProperty, true); }
bool PlacedByProgram(const QWidget* window) { return window->property(PlacedProperty).toBool(); }

// ---- Program font

int FontPixelHeight(const QFont& font) { return QFontInfo(font).pixelSize(); }

int ProgramFontHeightFor(int windowFontHeight, int messageFontHeight, const ScreenInfo& screen)
{
    if (!isDpi96(screen.dpi) || messageFontHeight == 0 || messageFontHeight == windowFontHeight ||
        windowFontHeight <= 0)
        return windowFontHeight;
    const double ratio = double(messageFontHeight) / double(windowFontHeight);
    return ratio < screen.geometry.height() / 600.0 ? messageFontHeight : windowFontHeight;
}

void InitProgramFont(const QWidget* mainWindow)
{
    const QFont windowFont = mainWindow ? mainWindow->font() : QApplication::font();
    const QFont messageFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ProgramFontHeight =
        ProgramFontHeightFor(FontPixelHeight(windowFont), FontPixelHeight(messageFont), ScreenOf(mainWindow));
    ProgramFontName = QFontInfo(messageFont).family();
}

void ApplyProgramFont(QWidget* control)
{
    if (!control || ProgramFontHeight <= 0) return;
    if (!qobject_cast<QLabel*>(control) && !control->isWindow()) return;
    QFont font = control->font();
    font.setPixelSize(ProgramFontHeight);
    if (!ProgramFontName.isEmpty()) font.setFamily(ProgramFontName);
    control->setFont(font);
}

// ---- Scaling

void SetAnchors(QWidget* control, Qt::Edges anchors) { control->setProperty(AnchorsProperty, int(anchors)); }

Qt::Edges AnchorsOf(const QWidget* control)
{
    const QVariant value = control->property(AnchorsProperty);
    return value.isValid() ? Qt::Edges(value.toInt()) : Qt::Edges(Qt::LeftEdge | Qt::TopEdge);
}

void ScaleToProgramFont(QWidget* form) { ScaleToProgramFont(form, ScreenOf(form)); }

void ScaleToProgramFont(QWidget* form, const ScreenInfo& screen)
{
    if (!form) return;
    const int screenHeight = screen.geometry.height();
    if (screenHeight <= 600) return;
    const bool dpi96 = isDpi96(screen.dpi);
    if (!dpi96 && formScalesItself(form)) return;
    const int fontHeight = FontPixelHeight(form->font());
    if (fontHeight <= 11) return;
    const double f = fontHeight / 11.0;
    if (f > screenHeight / 600.0) return;
    const double fx = fontHeight == 12 ? f + 0.01 : f;
    const double fy = f;

    form->setMinimumSize(scaledLimit(form->minimumSize(), f));
    form->setMaximumSize(scaledLimit(form->maximumSize(), f));
    // The form's width takes the vertical factor and its height the horizontal one; the two
    // differ only by 0.01, at a 12-pixel font.
    if (dpi96) form->resize(scaled(form->width(), fy), scaled(form->height(), fx));

    const std::vector<QWidget*> controls = controlsOf(form);
    for (QWidget* w : controls)
        if (!geometryManaged(w)) scaleControlToFont(w, fx, fy);
    adjustItemViews(controls, fx, fy);
}

int CaptionWidth(const QWidget* window)
{
    QString title = window->windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && title != program) title += QStringLiteral(" \u2014 ") + program;
    QFont font = window->font();
    font.setBold(true);
    const double s = window->logicalDpiX() / 96.0;
    return QFontMetrics(font).horizontalAdvance(title) + int(std::lround(120 * s));
}

void FitCaption(QWidget* window)
{
    if (!window || !window->isWindow() || window->windowTitle().isEmpty()) return;
    const int needed = CaptionWidth(window);
    // A layout that fixes the window's size (to its contents, perhaps not laid out yet) takes the
    // width as a strut of its own.
    auto* box = qobject_cast<QBoxLayout*>(window->layout());
    if (box && box->sizeConstraint() == QLayout::SetFixedSize) {
        const QMargins m = box->contentsMargins();
        box->addStrut(needed - m.left() - m.right());
        box->activate();
    } else if (window->minimumWidth() < needed) {
        window->setMinimumWidth(needed);
        window->resize(std::max(window->width(), needed), window->height());
    }
}

void FitForm(QWidget* form, bool centre)
{
    ScaleToProgramFont(form);
    FitCaption(form);
    if (centre && form) CentreOver(MainWindow(), form);
}

void ArmScaleToScreen() { scaleToScreenArmed() = true; }
bool ScaleToScreenArmed() { return scaleToScreenArmed(); }

void ScaleToScreen(QWidget* form) { ScaleToScreen(form, ScreenOf(form)); }

void ScaleToScreen(QWidget* form, const ScreenInfo& screen)
{
    if (!form || !scaleToScreenArmed() || screen.geometry.width() <= 800) return;
    scaleToScreenArmed() = false;
    double fx = screen.geometry.width() / 800.0;
    double fy = screen.geometry.height() / 600.0;
    if (!isDpi96(screen.dpi)) {
        fx *= 96.0 / screen.dpi;
        fy *= 96.0 / screen.dpi;
    }
    const std::vector<QWidget*> controls = controlsOf(form);
    for (QWidget* w : controls) {
        if (isToolBarButton(w) || geometryManaged(w)) continue;
        const QRect g = w->geometry();
        const int height = stretchesHeightToScreen(w) ? scaled(g.height(), fy) : g.height();
        w->setGeometry(scaled(g.left(), fx), scaled(g.top(), fy), scaled(g.width(), fx), height);
    }
    adjustItemViews(controls, 0, fy);
}

void SetParamGridScaler(ParamGridScaler scaler) { paramGridScaler() = std::move(scaler); }
