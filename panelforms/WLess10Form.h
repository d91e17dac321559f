#pragma once
// TpanWLess_10: the parameter form of panel types 10 and 15. Its pages, groups and fields come
// from the form's layout table; what loading decides for the panel's version (visible pages and
// fields, rebound boxes, grid shapes) is computed without widgets into `State` and then applied.

#include "core/FormLayout.h"
#include "core/WLe10State.h"
#include "panelforms/PanelForm.h"
#include "params/ParamMaps.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QTableWidget;
class TData1;
class TParamGrid;
class TParEdit;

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

    // The data came from the panel itself: a panel with the new registration keeps its pending
    // registrations (bytes 998..1007) across the load.
    bool KeepRegistrationBytes = false;
    // Shows the module versions the loaded panel reported in the grid HWDevSignatures.
    void ShowDeviceSignatures();

    // The form's controls by name: groups, boxes, grids and labels; pages by caption.
    QWidget* Control(const QString& name) const { return m_controls.value(name); }
    QWidget* Page(const QString& caption) const { return m_pages.value(caption); }
    TParEdit* Box(const QString& name) const;
    TParamGrid* GridNamed(const QString& name) const;
    QStringList ControlNames() const { return m_controls.keys(); }

private:
    void build();
    QWidget* buildPage(const FormLayoutPage& page);
    QGroupBox* buildGroup(const FormLayoutGroup& group);
    TParEdit* makeBox(const FormLayoutItem& item, QWidget* parent);
    TParamGrid* makeGrid(const FormLayoutItem& item, QWidget* parent);
    void applyState();
    void applyVisibility();
    void applyLabels();
    void bindBoxes();
    void shapeGrids();
    void fitGrid(TParamGrid* grid);
    void showPage(const QString& caption, bool on);
    void buildModuleGrid();
    void connectFields();
    void fieldSet(QObject* sender);
    void languageChanged(const QString& box);

    ParamMapSet m_maps;
    TData1& m_data;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QString, QPointer<QWidget>> m_pages;  // a page's name may be a grid's as well ("Zones")
    QHash<QString, QString> m_designRow;  // box -> row of the layout table
    QHash<QString, QStringList> m_fittedShape;  // grid -> fixed texts and columns its widths were fitted for
    QTableWidget* m_modules = nullptr;  // HWDevSignatures
    std::vector<TParEdit*> m_boxes;     // single boxes and grids in layout order, for refreshes
    std::vector<TParamGrid*> m_grids;
    int m_accessLevel = 0;
};

class DynFormService;

// Registers the form as "panWLess_10" (create only).
void RegisterWLess10Form(DynFormService& forms, const ParamMapSet& maps, TData1& data);
