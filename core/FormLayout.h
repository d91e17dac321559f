#pragma once
// The page layout of a panel form as a table: pages, their groups and the controls in each group,
// in screen (and tab) order. The form builds its widgets from it; tools that must walk the form's
// fields without a window (change tracking, the command-line tool) read the same table.

#include <QString>
#include <vector>

struct FormLayoutItem {
    enum Kind { Field, Pair, Grid, Label, Hidden, Button };
    Kind kind = Field;
    QString name;     // the control's name; the text of a label
    QString row;      // the map row it is bound to (none for labels); a button's: the row it acts on
    QString caption;  // empty: the row's own name
    QString heading;  // a grid's: the heading of its row-number column (empty: the usual "No.")
};

struct FormLayoutGroup {
    QString name;
    QString caption;
    int columns = 1;    // columns of fields
    bool wide = false;  // takes the page's whole width
    std::vector<FormLayoutItem> items;
};

struct FormLayoutPage {
    QString caption;
    int columns = 1;  // columns of groups
    std::vector<FormLayoutGroup> groups;
};

struct FormLayout {
    std::vector<FormLayoutPage> pages;

    // Reads a layout table; raises std::runtime_error naming the line of a faulty one.
    static FormLayout Parse(const QString& text);
    // The layout of the type 10/15 panel form.
    static const FormLayout& WLe10();
    // The layout of the type 6/11 panel form.
    static const FormLayout& WLe6();

    // Every bound control (fields, pairs, grids, hidden boxes) in screen order; not labels or buttons.
    std::vector<const FormLayoutItem*> Controls() const;
};
