#pragma once
// TFormEngine: a panel form built from a layout table. It makes the pages, groups, boxes and
// grids the table lists, binds them to the rows of one parameter map, fits grids to their texts,
// names every field for screen readers, keeps the tab order of the table, shows what a load
// decided (the form's state: visibility, enabling, bindings, grid shapes, labels) and passes
// every field event to the form's rules. A form is its table plus the rules it plugs in through
// the hooks below.

#include "core/FieldEdit.h"
#include "core/FormLayout.h"
#include "core/WLe10Rules.h"
#include "core/WLe10State.h"
#include "panelforms/PanelForm.h"
#include "params/ParamMaps.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class TData1;
class TParamGrid;
class TParamMap;
class TParEdit;
class TParameter;

class TFormEngine : public TPanelForm {
    Q_OBJECT
public:
    void RefreshControls() override;
    // The steps every form takes as the main window hosts it: its access level at set-up, a
    // load for the version shown, and the load's finishing steps after each refresh.
    void SetUp(int userLevel) override;
    void SetPanelVersion(const QString& version) override { LoadData(version); }
    void AfterRefresh() override { AfterLoad(); }
    QString RPAccessCodeText() const override;

    // Hides sections by user level: 2 hides the user management and the RP access code, 4 every
    // page but the general one as well.
    virtual void SetAccessLevel(int level) = 0;
    // Lays the form and its map out for the version of the data about to be shown.
    virtual void LoadData(const QString& version) = 0;
    // Finishing steps once every field shows its value.
    virtual void AfterLoad() = 0;

    // Whether the main window runs a command (registered numbers are then not edited).
    std::function<bool()> MainBusy;
    // The panel's identity (its service ID or password) was edited; `address` when the ID.
    std::function<void(bool address)> IdentityChanged;
    // The panel's address changed without its identity: its address box was edited or shown anew.
    std::function<void()> AddressChanged;
    // Reloads the whole form when an edit changes its shape; without it the form reloads itself.
    std::function<void()> RefreshPanel;

    // The form's controls by name: groups, boxes, grids and labels; pages by caption.
    QWidget* Control(const QString& name) const { return m_controls.value(name); }
    QWidget* Page(const QString& caption) const { return m_pages.value(caption); }
    TParEdit* Box(const QString& name) const;
    TParamGrid* GridNamed(const QString& name) const;
    QStringList ControlNames() const { return m_controls.keys(); }
    // Effects the rules named that the form has nothing for (a grid, field or rule it lacks).
    QStringList UnknownEffects() const { return m_unknownEffects; }

protected:
    // `map` is the map the table's rows name; `state` is the form's state, owned by the form (it
    // is only read once the form calls BuildForm).
    TFormEngine(const FormLayout& layout, const ParamMapSet& maps, TParamMap* map, TData1& data, WLe10State& state,
                const QString& formName, QWidget* parent);

    // Builds the widgets from the table; the form calls it once its own members exist.
    void BuildForm();

    // ---- Hooks of the form's rules
    // The general page's content was added (a form may add its own groups below it).
    virtual void generalPageBuilt() {}
    // The duplicate rule, messages, hint and limits of the field being entered.
    virtual WLe10EditSetup cellSetup(const QString& row, int item) = 0;
    // What a field shows for a stored text.
    virtual QString displayRule(const QString& row, int item, const QString& stored)
    {
        (void)row;
        (void)item;
        return stored;
    }
    // Whether displayRule can show anything but the stored text for `row`. Asked once per box or
    // grid column binding, so a refresh need not ask the rules for every cell of a plain column.
    virtual bool hasDisplayRule(const QString& row) const
    {
        (void)row;
        return true;
    }
    // A typed text converted as the field's keys are.
    virtual QString typedRule(const QString& row, const QString& text) = 0;
    // The one edit sequence of the form's rules for an entry the box accepted.
    virtual FieldEditResult editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask) = 0;
    // A field showed the value the user just stored (twins already show it), before its effects.
    virtual void fieldWritten(QObject* sender, const WLe10Effects& effects)
    {
        (void)sender;
        (void)effects;
    }
    // A field showed its value anew outside an edit (a refresh after the load).
    virtual void fieldRefreshed(TParEdit* box) { (void)box; }
    // A button of the table was clicked.
    virtual void layoutButton(const FormLayoutItem& item, QGroupBox* group)
    {
        (void)item;
        (void)group;
    }
    // Effects that are the form's own rules rather than texts to show again: run before the
    // state is shown, after it is shown, and once the named texts were shown again (`done`: the
    // boxes and grids refreshed).
    virtual bool ownEffect(const QString& name) const
    {
        (void)name;
        return false;
    }
    virtual void effectsBeforeShow(const QStringList& refresh) { (void)refresh; }
    virtual void effectsAfterShow(const QStringList& refresh) { (void)refresh; }
    virtual void effectsShown(const QStringList& refresh, const QSet<QObject*>& done)
    {
        (void)refresh;
        (void)done;
    }
    // The design widths of a grid's columns (the fixed column first), unscaled.
    virtual QList<int> designColumnWidths(const QString& grid) const
    {
        (void)grid;
        return {};
    }
    // Grids whose fixed texts may carry the row mark " *" (room is kept for it).
    virtual bool marksRows(const QString& grid) const
    {
        (void)grid;
        return false;
    }
    // The text a label shows for the text the state gives it (rich text for a link).
    virtual QString shownLabel(const QString& name, const QString& text) const
    {
        (void)name;
        return text;
    }

    // ---- The engine's steps, for the form's load and rules
    // Shows the whole state after a load: bindings, grid shapes, visibility, enabling, cells, labels.
    void applyState();
    void applyVisibility();
    void applyEnabling();
    void applyCells();
    void applyLabels();
    // Column widths follow a change of a grid's columns; a refresh of the same shape keeps them.
    void fitChangedGrids();
    void moveOffDisabledCell(TParamGrid* grid);
    // Shows what a rule changed: enabling and visibility it decided, and the texts it asks for again.
    void applyEffects(const QStringList& refresh);
    void applySetup(TParEdit* box, const WLe10EditSetup& setup);
    // The edit-box setup of the field in column `col` of the current row, without moving there;
    // the grid's editor takes it only when it stands in that column.
    void selectColumnOfCurrentRow(TParamGrid* grid, int col);
    // Passes what an edit or a refresh changed of the panel's identity to the main window.
    void reportIdentity(const WLe10Effects& effects);
    void selectField(TParamGrid* grid, int col, int row);
    void unknownEffect(const QString& name);
    void stackGroup(QGroupBox* box);
    TParEdit* editorOf(QObject* sender) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A group's entries in layout order: a field's label and line, or a grid or label on a row of its own.
    struct GroupEntry {
        QWidget* label = nullptr;
        QWidget* widget = nullptr;
        bool wide = false;
    };
    struct GroupShape {
        int columns = 1;
        std::vector<GroupEntry> entries;
        std::vector<bool> placed;  // which entries the layout holds now
    };
    struct PendingUpdate {
        TParEdit* box = nullptr;
        QString row;
        int item = 0;
    };

    const FormLayout& m_layout;
    ParamMapSet m_maps;
    TParamMap* m_map;
    QHash<QString, QString> m_gridHeading;  // a grid's own heading of its row-number column
    TData1& m_data;
    WLe10State& m_state;
    QString m_formName;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QString, QPointer<QWidget>> m_pages;  // a page's name may be a grid's as well ("Zones")
    QHash<QString, QString> m_designRow;        // box -> row of the layout table
    QHash<QGroupBox*, GroupShape> m_groupShapes;
    QHash<TParEdit*, QStringList> m_sizedList;  // list box -> the lines it was sized for
    QHash<QString, QStringList> m_fittedShape;  // grid -> fixed texts and columns its widths were fitted for
    std::vector<TParEdit*> m_boxes;  // single boxes and grids in layout order, for refreshes
    std::vector<TParamGrid*> m_grids;
    int m_accessLevel = 0;
    PendingUpdate m_pendingUpdate;  // an entry the rules passed, until the box shows it stored
    WLe10Effects m_pendingEffects;
    size_t m_cellsShown = 0;  // cell enabling decisions already on the grids
    QStringList m_unknownEffects;
    QSet<QString> m_enablingShown;    // the controls whose enabling the state decided when last shown
    QSet<QString> m_visibilityShown;  // the same for showing and hiding

private:
    QWidget* buildPage(const FormLayoutPage& page);
    QGroupBox* buildGroup(const FormLayoutGroup& group);
    TParEdit* makeBox(const FormLayoutItem& item, QWidget* parent);
    TParamGrid* makeGrid(const FormLayoutItem& item, QWidget* parent);
    void applyControlVisibility();
    void showControl(const QString& name, bool on);
    void enableControl(const QString& name, bool on);
    void bindBoxes();
    void shapeGrids();
    void fitGrid(TParamGrid* grid);
    void showPage(const QString& caption, bool on);
    void connectFields();
    void displayText(TParEdit* box, QString& text);
    QString shownText(const QString& row, int item, const QString& stored);
    void convertKey(TParEdit* box, QChar& key);
    void beforeUpdate(QObject* sender, QString& text);
    void fieldSet(QObject* sender);
};

// The mark at the end of a grid's fixed text whose row waits to be sent to the panel.
extern const QString kRowMark;
// A fixed text without its mark.
QString UnmarkedRowText(QString text);
