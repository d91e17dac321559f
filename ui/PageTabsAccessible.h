#pragma once
// The page tabs of a form as a screen reader meets them: each tab is a page tab that says whether
// it is the selected one, and a change of page is announced as the selection moving. Qt's own
// tab bar interface reports the current tab as focused only, so the page shown is never read out.

class QTabBar;
class QTabWidget;

// Makes `bar` expose its tabs this way; call before anything asks for the bar's interface.
void ExposePageTabs(QTabBar* bar);

// Whether page `index` of `pages` may be current: its tab is shown and enabled.
bool PageShown(const QTabWidget* pages, int index);

// Exposes the tabs of `pages` as above and keeps a hidden or disabled page from ever becoming
// current, however it is asked for (keys, a click, an accessibility action, a command): the
// page shown before stays. Call right after creating the page control, so that the guard runs
// before any other handler of its page changes; such a handler that may meet a refused change
// compares the index it is given with the page control's current index.
void GuardPageTabs(QTabWidget* pages);
