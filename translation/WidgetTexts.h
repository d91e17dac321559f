#pragma once
// The visible texts of a window's widgets, read and written through one walk of its widget tree,
// so that a window added to the program is translated with no code of its own.
//
// Which widgets carry texts, under which key and kind (shown or hidden just now: what is hidden
// at collection, an entry for other users or a field of another mode, is shown later):
//   the window itself ("FormCap")            title (1), unless its name begins with "pan"
//   QAction / menu (by name)                 text (1), status tip (2)
//   QCheckBox, QRadioButton                  text (1), tool tip (2)
//   QListWidget                              items (2)
//   QTableWidget                             column headings (2)
//   QLabel (name not "Cur...")               plain text (1)
//   TParameter child (name not "std...")     lookup names (5)
//   push and tool buttons (name not "std...") text (1), when not empty
//   QGroupBox                                title (1), when not empty
//   page of a QTabWidget                     tab text (1)
//   QComboBox (name not "std...")            items (1)
//   TParEdit bound to item 1                 parameter name (1), own lookup names (5)
//   TParamGrid                               fixed column (1); per data column "grid~n": name (1),
//                                            own lookup names (5)
//   TColListView                             tool tip (1), column captions (2)
// A label without a name is keyed after the field of its form row or its buddy ("field~Lbl");
// other widgets without a name have no key and are left alone. The walk stops at child windows and
// at the windows of the dynamic-form service hosted inside another one (each is walked as itself).

#include "core/InterfaceTexts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

struct TextAccess {
    int kind;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

struct TranslatableComponent {
    QString name;
    QString className;
    QObject* holder;  // whose text it is (a shared parameter for boxes and grid columns)
    QList<TextAccess> texts;
    QObject* source = nullptr;  // the widget or object of the walk (holder when unset)
};

// The components of `window` that carry texts, in widget-tree order. Widgets that were collected
// for `window` and have since moved into a hosted window (the identity labels the main window lends
// to the panel form) still belong to it.
QList<TranslatableComponent> TranslatableComponents(QWidget* window);

// The window's texts as they are now (its default texts when called on a new window). Marks each
// widget found as belonging to the window.
CollectedWindow CollectWindowTexts(QWidget* window);

// Sets every collected line of `window` to its text in the other language of `table` (`other`),
// or back to the default. A line that shows neither its default, nor its translation, nor the text
// last set has been changed by the program since (a text filled at run time) and is left as it is;
// lines a list no longer has are not made up. Parameter grids show their new headings once they
// read their cells again (SetText).
void ApplyWindowTexts(QWidget* window, const CollectedWindow& defaults, const LangTable& table, bool other);
