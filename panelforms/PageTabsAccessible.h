#pragma once
// The page tabs of a form as a screen reader meets them: each tab is a page tab that says whether
// it is the selected one, and a change of page is announced as the selection moving. Qt's own
// tab bar interface reports the current tab as focused only, so the page shown is never read out.

class QTabBar;

// Makes `bar` expose its tabs this way; call before anything asks for the bar's interface.
void ExposePageTabs(QTabBar* bar);
