#pragma once
// Text from a file or from the service, made safe to print on a terminal. Such text may hold
// control sequences that move the cursor, clear the screen, set the window title, or, with a
// carriage return or bidirectional overrides, make a line read as something else. Each such
// character is shown as an escape instead: C0 controls, DEL and C1 controls as \xNN, the
// bidirectional controls (marks, embeddings, overrides, isolates) and the line and paragraph
// separators as \u{XXXX}. Everything else, other scripts included, stays as it is.

#include <QString>

// One line: every control character is escaped, line feeds and tabs too.
QString EscapedForDisplay(const QString& text);
// Several lines, or columns: as EscapedForDisplay, but line feeds (and carriage returns right
// before them) stay line breaks, and tabs stay tabs; none of them can hide what was printed.
QString EscapedLinesForDisplay(const QString& text);
// JSON text: the characters above that JSON leaves as they are (DEL, C1, bidirectional controls,
// separators) become \uXXXX escapes, which every JSON reader decodes to the same text.
QString EscapedJsonForDisplay(const QString& json);
