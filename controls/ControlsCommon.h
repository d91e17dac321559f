#pragma once
// State and helpers shared by the parameter editing controls: the marking mode of templates, the
// texts of the edit-box messages, the 96-dpi scale and the pictures of the drop-down arrow.

#include "core/ValueAcceptance.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

// Marking mode for templates: the user marks parameters instead of editing them freely. Set and
// cleared by the main window. The run-wide settings of this header belong to the interface thread.
extern bool MarkMode;

// The seven texts of the edit-box messages (ParEditMsgIndex; index 3 is the heading of the
// item-number column of parameter grids). Replaced as a whole by the translation code; index 4 is
// also replaced by the forms before a box with a minimum length is edited.
extern QStringList ParEditMsgs;
// The same seven texts in the chosen interface language, as the translation code set them: what a
// form puts ParEditMsgs back to before it replaces entries for the field being entered.
extern QStringList LanguageParEditMsgs;

// Entry `index` of ParEditMsgs (empty when the list was replaced by a shorter one).
QString ParEditMsg(int index);

// Factor from 96-dpi positions to pixels at `dpi`; 120 dpi gives 1.2317708333333333.
double DpiScale(double dpi);
// The factor of the screen `widget` is shown on.
double DpiScale(const QWidget* widget);
// `value` in 96-dpi units as pixels, rounded.
int ScaledPx(int value, double scale);

// The drop-down arrow: 13x17 at 96 dpi ("small"), else 13x20; grey when disabled.
const QPixmap& DropDownArrow(bool enabled, bool small);
