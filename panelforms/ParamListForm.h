#pragma once
// TParamListForm: every parameter of a map that lives in the panel image: single parameters as
// edit boxes on the general page below the identity, tables as parameter grids on a page of their
// own. It serves a panel family until that
// family's own form with its pages and field rules takes its place.

#include "panelforms/PanelForm.h"

#include <QPointer>

class TParamMap;
class TDataInfo;

class TParamListForm : public TPanelForm {
    Q_OBJECT
public:
    TParamListForm(TParamMap& map, TDataInfo& image, const QString& name, QWidget* parent = nullptr);
    QString RPAccessCodeText() const override;
    // Lays the page out (once: the map of these families does not change with the version).
    void SetPanelVersion(const QString& version) override;

private:
    void buildPage();
    TParamMap& m_map;
    TDataInfo& m_image;
    bool m_built = false;
    QPointer<QWidget> m_singles;  // the group of single settings on the general page
};

class DynFormService;
struct ParamMapSet;
class TData1;

// Registers the parameter list as the panel form of types 6 and 11 ("panWLess_6").
void RegisterParamListForms(DynFormService& forms, const ParamMapSet& maps, TData1& data);
