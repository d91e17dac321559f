#pragma once
// TpanWLess_10: the parameter form of panel types 10 and 15. Its pages, groups and fields come
// from the form's layout table; what loading decides for the panel's version (visible pages and
// fields, rebound boxes, grid shapes) is computed without widgets into `State` and then applied.

#include "core/FormLayout.h"
#include "core/WLe10Rules.h"
#include "core/WLe10State.h"
#include "panelforms/PanelForm.h"
#include "params/ParamMaps.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QTableWidget;
class TData1;
class TParamGrid;
class TParEdit;
class TWLess10Commands;

class TpanWLess_10 : public TPanelForm {
    Q_OBJECT
public:
    TpanWLess_10(const ParamMapSet& maps, TData1& data, QWidget* parent = nullptr);

    WLe10State State;

    void SetUp(int userLevel) override;
    void SetPanelVersion(const QString& version) override { LoadData(version); }
    void RefreshControls() override;
    void AfterRefresh() override { AfterLoad(); }
    QString RPAccessCodeText() const override;

    // Hides sections by user level: 2 hides the user management and the RP access code, 4 every
    // page but the general one as well.
    void SetAccessLevel(int level);
    // Lays the form and its map out for the version of the data about to be shown.
    void LoadData(const QString& version);
    // Finishing steps once every field shows its value.
    void AfterLoad();

    // Whether the main window runs a command (registered numbers are then not edited).
    std::function<bool()> MainBusy;
    // The panel's identity (its service ID or password) was edited; `address` when the ID.
    std::function<void(bool address)> IdentityChanged;

    // Reloads the whole form when an edit changes its shape (the partitions switch); without it
    // the form reloads itself.
    std::function<void()> RefreshPanel;

    // The data came from the panel itself: a panel with the new registration keeps its pending
    // registrations (bytes 998..1007) across the load.
    bool KeepRegistrationBytes = false;
    // Shows the module versions the loaded panel reported in the grid HWDevSignatures.
    void ShowDeviceSignatures();

    // ---- Registered devices of panels that register them from the form
    // Recomputes which registered-number slots are changed or still pending and shows them: the
    // fixed text of a marked row ends in " *", and DNloadRN is enabled while it is shown, marks
    // exist and log uploads are allowed. Runs after a load and after edits of registered
    // numbers; the main window calls it after a download.
    void RefreshRegisteredDevices();
    // Whether the main window allows log uploads now (unset: no).
    std::function<bool()> LogUploadAllowed;
    // Registered-device changes wait to be sent: DNloadRN is shown and enabled.
    bool RegisteredDeviceChanges() const;
    // Some registered-number slot is marked.
    bool MarkedPeripherals() const { return !m_registrationMarks.isEmpty(); }
    // The download lines "address=length" of the marked slots, by address.
    TDownloadItems PeripheralSerialLines() const { return m_peripheralLines; }
    // The loaded panel carries the 2WRF module (the "Zone 2WRF" page and its holes); false
    // before a load.
    bool Has2WRFModule() const { return State.flags.Gen5; }

    // The form's controls by name: groups, boxes, grids and labels; pages by caption.
    QWidget* Control(const QString& name) const { return m_controls.value(name); }
    QWidget* Page(const QString& caption) const { return m_pages.value(caption); }
    TParEdit* Box(const QString& name) const;
    TParamGrid* GridNamed(const QString& name) const;
    QStringList ControlNames() const { return m_controls.keys(); }
    // Effects the rules named that the form has nothing for (a grid, field or rule it lacks).
    QStringList UnknownEffects() const { return m_unknownEffects; }
    // The commands the form sends to the panel through the monitor.
    TWLess10Commands* Commands() const { return m_commands; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PendingUpdate {
        TParEdit* box = nullptr;
        QString row;
        int item = 0;
    };
    WLe10Context rulesContext();
    TParEdit* editorOf(QObject* sender) const;
    void selectField(TParamGrid* grid, int col, int row);
    int chooseDualZone(const QList<int>& offered, int preselected);
    void applySetup(TParEdit* box, const WLe10EditSetup& setup);
    void displayText(TParEdit* box, QString& text);
    QString shownText(const QString& row, int item, const QString& stored);
    void convertKey(TParEdit* box, QChar& key);
    void beforeUpdate(QObject* sender, QString& text);
    void applyEffects(const QStringList& refresh);
    void applyCells();
    void unknownEffect(const QString& name);
    void moveOffDisabledCell(TParamGrid* grid);
    void disableAfterNotApplicable(TParamGrid* grid);
    void build();
    QWidget* buildPage(const FormLayoutPage& page);
    QGroupBox* buildGroup(const FormLayoutGroup& group);
    TParEdit* makeBox(const FormLayoutItem& item, QWidget* parent);
    TParamGrid* makeGrid(const FormLayoutItem& item, QWidget* parent);
    void applyState();
    void applyVisibility();
    void applyControlVisibility();
    void applyEnabling();
    void stackGroup(QGroupBox* box);
    void applyLabels();
    void bindBoxes();
    void shapeGrids();
    void fitGrid(TParamGrid* grid);
    void showPage(const QString& caption, bool on);
    void buildModuleGrid();
    void connectFields();
    void fieldSet(QObject* sender);
    void languageChanged(const QString& box);
    void buildRegistrationButton();
    void showRegistrationMarks();

    ParamMapSet m_maps;
    TData1& m_data;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QString, QPointer<QWidget>> m_pages;  // a page's name may be a grid's as well ("Zones")
    QHash<QString, QString> m_designRow;  // box -> row of the layout table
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
    QHash<QGroupBox*, GroupShape> m_groupShapes;
    QHash<QString, QStringList> m_fittedShape;  // grid -> fixed texts and columns its widths were fitted for
    QTableWidget* m_modules = nullptr;  // HWDevSignatures
    std::vector<TParEdit*> m_boxes;     // single boxes and grids in layout order, for refreshes
    std::vector<TParamGrid*> m_grids;
    int m_accessLevel = 0;
    int m_languageClass = 1;
    WLe10LocalRows m_localRows;
    TParameter* m_dualZone = nullptr;
    PendingUpdate m_pendingUpdate;  // an entry the rules passed, until the box shows it stored
    WLe10Effects m_pendingEffects;
    QSet<std::pair<int, int>> m_notApplicableCells;  // wireless zone cells disabled after an "N/A"
    size_t m_cellsShown = 0;        // cell enabling decisions already on the grids
    QHash<QString, QList<int>> m_registrationMarks;  // registered-number grid -> marked rows
    TDownloadItems m_peripheralLines;
    QStringList m_unknownEffects;
    TWLess10Commands* m_commands = nullptr;
};

class DynFormService;

// Registers the form as "panWLess_10" (create only).
void RegisterWLess10Form(DynFormService& forms, const ParamMapSet& maps, TData1& data);
