#pragma once
// The tool bar pictures, drawn in code so that they stay sharp at every scale.

#include <QIcon>

// One of: open, save, upload, download, print, preview, cut, copy, paste, connect, monitor.
QIcon ToolIcon(const QString& name);
