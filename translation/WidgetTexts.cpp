/*
 * Gathers and sets the translatable texts of one window's widgets, actions and parameters.
 * TranslatableComponents walks the window's object tree and yields components, each with a key
 * name, a class name, a holder object and get/set accessors per kind of text (caption, hint,
 * lookup). CollectWindowTexts reads those accessors once, splits them into lines and tags every
 * widget it walked with the window's name, so a widget inside a hosted window is later claimed
 * only by the window that collected it. ApplyWindowTexts builds the same components again and
 * rewrites each collected line to its alternative or its default, keeping the text it last set on
 * the holder so that a line the program has changed itself is left alone. A window must be
 * collected before it is applied, since applying only touches components whose key is among the
 * collected defaults.
 */
#include "translation/WidgetTexts.h"

#include "controls/ColListView.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DynForms.h"
#include "params/Parameter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QVariantMap>

namespace {

// The texts last set by a translation, per key, kept on the component that holds them.
const char* const AppliedProperty = "translationApplied";
// The window a widget was collected for.
const char* const OwnerProperty = "translationWindow";

bool startsWith(const QObject* object, const char* prefix)
{
    return object->objectName().startsWith(QLatin1String(prefix));
}

// True where the walk leaves `window` for another window's widgets: a separate top-level widget
// other than a menu, or a widget named like a dynamic form. `window` itself is never a boundary,
// so a dynamic form walked from its own root is not foreign to itself.
bool isFormBoundary(const QWidget* widget, const QWidget* window)
{
    if (widget == window) return false;
    // Menus are windows to Qt, but their actions belong to the window that owns them, so they are
    // walked as part of it.
    if (widget->isWindow() && !qobject_cast<const QMenu*>(widget)) return true;
    // A window of the dynamic-form service hosted inside another (the panel forms in the main window).
    for (const DynFormInfo& info : DynFormTable())
        if (widget->objectName() == QLatin1String(info.name)) return true;
    return false;
}

// The key of a label made without a name: the label of a form row is named after the row's field
// ("field~Lbl"), a label with a buddy after the buddy. Both stay the same from run to run.
QString unnamedLabelKey(const QLabel* label)
{
    // A buddy gives the key directly; otherwise the form layouts under the label's parent are
    // searched recursively for a row holding this label in its label role.
    const QWidget* field = label->buddy();
    if (!field && label->parentWidget()) {
        for (const QFormLayout* form : label->parentWidget()->findChildren<QFormLayout*>()) {
            int row = -1;
            QFormLayout::ItemRole role;
            // getWidgetPosition leaves row at -1 when the label is not in this layout, so the next
            // layout is tried.
            form->getWidgetPosition(const_cast<QLabel*>(label), &row, &role);
            if (row < 0 || role != QFormLayout::LabelRole) continue;
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole)) {
                field = item->widget();
                // A row whose field is a layout: its first named widget.
                if (!field && item->layout())
                    for (int i = 0; i < item->layout()->count() && !field; ++i)
                        if (QWidget* w = item->layout()->itemAt(i)->widget(); w && !w->objectName().isEmpty()) field = w;
            }
            // A label sits in only one layout, so the first layout holding it as a row label
            // decides, even when that row's field has no name.
            break;
        }
    }
    // For a row whose field is named "edtName" the key is "edtName~Lbl"; without a named field the
    // key is empty and addWidget skips the label.
    return field && !field->objectName().isEmpty() ? field->objectName() + QStringLiteral("~Lbl") : QString();
}

// Lists are carried as one newline-joined text so one accessor covers all items; SplitTextLines
// turns it back into lines.
QString joinLines(const QStringList& lines) { return lines.join(u'\n'); }

TextAccess lookupAccess(TParameter* parameter)
{
    return {KindLookup, [parameter] { return joinLines(parameter->LookUpList()); },
            [parameter](const QString& text) { parameter->SetLookUpList(SplitTextLines(text)); }};
}

// Shared accessor for item views reached through itemText/setItemText, with the count taken as a
// member pointer. Setting writes only the first min(count, lines) items: surplus lines are dropped
// and items beyond the given lines keep their text.
template <typename ItemView>
TextAccess itemsAccess(int kind, ItemView* view, int (ItemView::*count)() const)
{
    return {kind,
            [view, count] {
                QStringList items;
                for (int i = 0; i < (view->*count)(); ++i) items << view->itemText(i);
                return joinLines(items);
            },
            [view, count](const QString& text) {
                const QStringList items = SplitTextLines(text);
                for (int i = 0; i < std::min<int>((view->*count)(), int(items.size())); ++i) view->setItemText(i, items[i]);
            }};
}

void addAction(QList<TranslatableComponent>& out, QAction* action)
{
    QString name = action->objectName();
    // An action that opens a submenu without a name of its own takes the submenu's name as its
    // key; the caption is the action text and the hint its status tip.
    if (name.isEmpty() && action->menu()) name = action->menu()->objectName();
    // Hidden entries too: they appear later (after log-on, for other users, in other modes).
    if (name.isEmpty() || action->isSeparator()) return;
    out.append({name, QStringLiteral("TAction"), action,
                {{KindCaption, [action] { return action->text(); }, [action](const QString& t) { action->setText(t); }},
                 {KindHint, [action] { return action->statusTip(); }, [action](const QString& t) { action->setStatusTip(t); }}}});
}

void addParEdit(QList<TranslatableComponent>& out, TParEdit* box)
{
    TParameter* p = box->Parameter;
    // Only the box with ParamIndex 1 gives the parameter's texts, so a parameter shown in several
    // boxes is collected once; the parameter is the holder, so applied texts are remembered on it.
    if (!p || box->ParamIndex != 1 || box->objectName().isEmpty()) return;
    TranslatableComponent component{box->objectName(), QStringLiteral("TParEdit"), p, {}};
    component.texts.append({KindCaption, [p] { return p->ParamName; }, [p, box](const QString& t) {
                                p->ParamName = t;
                                // Changing ParamName alone does not update the box, so its labels
                                // are refreshed after each set.
                                box->RefreshLabels();
                            }});
    if (!p->LookUpVar) component.texts.append(lookupAccess(p));
    out.append(component);
}

void addGrid(QList<TranslatableComponent>& out, TParamGrid* grid)
{
    if (grid->objectName().isEmpty()) return;
    out.append({grid->objectName(), QStringLiteral("TParamGrid"), grid,
                {{KindCaption, [grid] { return joinLines(grid->FixedColText); },
                  [grid](const QString& t) { grid->FixedColText = SplitTextLines(t); }}}});
    // Each column parameter is a component of its own keyed by grid name and column index, e.g.
    // "grdMain~2" for the third column; null columns are skipped but still use up their index.
    for (size_t c = 0; c < grid->ColParams.size(); ++c) {
        TParameter* p = grid->ColParams[c];
        if (!p) continue;
        TranslatableComponent column{grid->objectName() + u'~' + QString::number(c), QStringLiteral("GridPar"), p, {}};
        column.texts.append({KindCaption, [p] { return p->ParamName; }, [p](const QString& t) { p->ParamName = t; }});
        if (!p->LookUpVar) column.texts.append(lookupAccess(p));
        out.append(column);
    }
}

// Every widget with a text, whether it is shown just now or not: what is hidden at collection
// (a page not yet shown, an entry for other users, a field of another mode) is shown later.
void addWidget(QList<TranslatableComponent>& out, QWidget* w)
{
    QString name = w->objectName();
    // Parameter boxes and parameter grids are checked before the generic widget types and return
    // at once; an unnamed label may still get a key from its form row or buddy, any other unnamed
    // widget gives nothing.
    if (auto* box = qobject_cast<TParEdit*>(w)) return addParEdit(out, box);
    if (auto* grid = qobject_cast<TParamGrid*>(w)) return addGrid(out, grid);
    if (auto* label = qobject_cast<QLabel*>(w); label && name.isEmpty()) name = unnamedLabelKey(label);
    if (name.isEmpty()) return;
    if (auto* list = qobject_cast<TColListView*>(w)) {
        out.append({name, QStringLiteral("TColListView"), list,
                    {{KindCaption, [list] { return list->toolTip(); }, [list](const QString& t) { list->setToolTip(t); }},
                     {KindHint,
                      [list] {
                          QStringList captions;
                          for (int i = 0; i < list->columnCount(); ++i) captions << list->headerItem()->text(i);
                          return joinLines(captions);
                      },
                      [list](const QString& t) { list->SetColCap(SplitTextLines(t)); }}}});
        return;
    }
    // Check boxes and radio buttons share the class name "TCheckBox" and give their text as
    // caption and their tool tip as hint.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        out.append({name, QStringLiteral("TCheckBox"), w,
                    {{KindCaption, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); }},
                     {KindHint, [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); }}}});
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
        out.append({name, QStringLiteral("TStringGrid"), w,
                    {{KindHint,
                      [table] {
                          QStringList headings;
                          for (int c = 0; c < table->columnCount(); ++c)
                              headings << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
                          return joinLines(headings);
                      },
                      [table](const QString& t) {
                          const QStringList headings = SplitTextLines(t);
                          for (int c = 0; c < std::min<int>(table->columnCount(), int(headings.size())); ++c)
                              if (QTableWidgetItem* item = table->horizontalHeaderItem(c)) item->setText(headings[c]);
                      }}}});
        return;
    }
    // Push and tool buttons with a text of their own (tool-bar buttons of actions have no name).
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Buttons named with the "std" prefix and buttons without text give nothing.
        if (!button->text().isEmpty() && !startsWith(w, "std"))
            out.append({name, QStringLiteral("TButton"), w,
                        {{KindCaption, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); }}}});
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Labels named "Cur..." are filled at run time; rich text is markup, not a text to translate.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!startsWith(w, "Cur") && !rich)
            out.append({name, QStringLiteral("TLabel"), w,
                        {{KindCaption, [label] { return label->text(); }, [label](const QString& t) { label->setText(t); }}}});
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (!group->title().isEmpty())
            out.append({name, QStringLiteral("TGroupBox"), w,
                        {{KindCaption, [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); }}}});
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // The tab widget gives no component itself; each named page with a tab text does, and the
        // accessors look up the page's index at each call, so a tab moved later is still found.
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            if (page->objectName().isEmpty() || tabs->tabText(i).isEmpty()) continue;
            out.append({page->objectName(), QStringLiteral("TTabSheet"), page,
                        {{KindCaption,
                          [tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                          [tabs, page](const QString& t) { tabs->setTabText(tabs->indexOf(page), t); }}}});
        }
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Empty combo boxes and those named with the "std" prefix are left out.
        if (combo->count() > 0 && !startsWith(w, "std"))
            out.append({name, QStringLiteral("TComboBox"), w, {itemsAccess(KindCaption, combo, &QComboBox::count)}});
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        // List-widget items are collected as a hint, one line per item; setting follows the
        // min(count, lines) rule of itemsAccess.
        out.append({name, QStringLiteral("TListBox"), w,
                    {{KindHint,
                      [list] {
                          QStringList texts;
                          for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
                          return joinLines(texts);
                      },
                      [list](const QString& text) {
                          const QStringList texts = SplitTextLines(text);
                          for (int i = 0; i < std::min<int>(list->count(), int(texts.size())); ++i) list->item(i)->setText(texts[i]);
                      }}}});
    }
}

// Inside a hosted window only the widgets collected for `window` count.
void walk(QList<TranslatableComponent>& out, QObject* object, QWidget* window, bool foreign)
{
    for (QObject* child : object->children()) {
        // Components added for this child are those from `before` on; those without a source get
        // the child as source below.
        const qsizetype before = out.size();
        bool inForeign = foreign;
        if (auto* w = qobject_cast<QWidget*>(child)) {
            inForeign = foreign || isFormBoundary(w, window);
            // Inside a foreign window a widget counts only when an earlier collection tagged it
            // with this window's name.
            if (!inForeign || w->property(OwnerProperty).toString() == window->objectName()) addWidget(out, w);
        } else if (foreign) {
            // actions and parameters of a hosted window are its own
        } else if (auto* action = qobject_cast<QAction*>(child)) {
            addAction(out, action);
        } else if (auto* parameter = qobject_cast<TParameter*>(child)) {
            if (!parameter->objectName().isEmpty() && !startsWith(parameter, "std"))
                out.append({parameter->objectName(), QStringLiteral("TParameter"), parameter, {lookupAccess(parameter)}});
        }
        for (qsizetype i = before; i < out.size(); ++i)
            if (!out[i].source) out[i].source = child;
        // Child windows (dialogs owned by this one) are windows of their own.
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
        // Descent carries the foreign flag, so everything below a boundary stays foreign.
        walk(out, child, window, inForeign);
    }
}

} // namespace

QList<TranslatableComponent> TranslatableComponents(QWidget* window)
{
    QList<TranslatableComponent> out;
    if (!window) return out;
    // The window title is a component except for "pan" windows and windows without a title; it has
    // no source, so the window is never tagged as its own owner.
    if (!window->objectName().startsWith(QLatin1String("pan")) && !window->windowTitle().isEmpty())
        out.append({FormCaptionKey, QStringLiteral("TForm"), window,
                    {{KindCaption, [window] { return window->windowTitle(); },
                      [window](const QString& t) { window->setWindowTitle(t); }}}});
    walk(out, window, window, false);
    return out;
}

CollectedWindow CollectWindowTexts(QWidget* window)
{
    CollectedWindow collected{window->objectName(), window->windowTitle(), {}};
    for (const TranslatableComponent& component : TranslatableComponents(window)) {
        // A component already tagged keeps its first owner; only untagged sources are marked for
        // this window.
        if (component.source && component.source != window && component.source->property(OwnerProperty).isNull())
            component.source->setProperty(OwnerProperty, window->objectName());
        for (const TextAccess& access : component.texts)
            for (const TextLine& line : TranslatableLines(access.get(), access.kind))
                collected.texts.append({component.name, component.className, access.kind, line});
    }
    return collected;
}

void ApplyWindowTexts(QWidget* window, const CollectedWindow& defaults, const LangTable& table, bool other)
{
    // Collected lines grouped by component key so each component finds its defaults in one lookup.
    QHash<QString, QList<const CollectedText*>> byComponent;
    for (const CollectedText& text : defaults.texts) byComponent[text.component].append(&text);

    for (const TranslatableComponent& component : TranslatableComponents(window)) {
        const auto lines = byComponent.constFind(component.name);
        if (lines == byComponent.constEnd()) continue;
        // The map of key to the text last set on this holder, carried between applications.
        QVariantMap applied = component.holder->property(AppliedProperty).toMap();
        for (const TextAccess& access : component.texts) {
            const QString before = access.get();
            QString text = before;
            const QStringList current = SplitTextLines(text);
            for (const CollectedText* line : *lines) {
                // Lines of another kind, or past the number of lines the component now has, are
                // skipped.
                if (line->kind != access.kind || line->line.line >= current.size()) continue;
                QString now = current[line->line.line];
                // Lookup lines compare only the text before the last '=', e.g. "Red=1" compares as
                // "Red"; a line without '=' compares as an empty string.
                if (access.kind == KindLookup) now = now.left(std::max<qsizetype>(now.lastIndexOf(u'='), 0));
                now = now.trimmed();
                const QString key = line->key();
                // Before any application the last text is taken to be the default.
                const QString last = applied.value(key, line->line.text).toString();
                const QString translated = table.alternativeFor(defaults.name, key, line->line.text);
                // A line is replaced only when it still shows the last applied text, the default
                // or the translation; any other text was set by the program since and is kept.
                if (now != last && now != line->line.text && now != translated.trimmed()) continue;  // the program's own
                const QString wanted = other ? translated : line->line.text;
                // When the wanted text is the default, the collected raw line is written back
                // rather than the trimmed text.
                text = ReplaceTextLine(text, line->line.line, wanted == line->line.text ? line->line.raw : wanted,
                                       access.kind);
                applied.insert(key, wanted.trimmed());
            }
            // The setter runs only when something changed, so side effects such as RefreshLabels
            // are not repeated for nothing.
            if (text != before) access.set(text);
        }
        // The map is stored on the holder even when no line changed, so it exists for the next
        // switch.
        component.holder->setProperty(AppliedProperty, applied);
    }
}
