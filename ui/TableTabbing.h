#pragma once
// Tab and Shift+Tab in a table: they step from cell to cell, and leave the table for the window's
// next (previous) control after its last (before its first) cell instead of wrapping around, so
// that a keyboard user is never caught in a table.

class QAbstractItemView;

void LetTabLeaveTable(QAbstractItemView* view);
