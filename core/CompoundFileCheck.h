#pragma once
// The structure of a compound file, checked before the compound-file library reads it. That
// library trusts the file: it follows the directory tree by recursion (a long chain of siblings
// overflows the stack), and it reads a stream once for every directory entry that points at it
// (many entries over one large stream fill the memory). A template has a handful of entries, so
// the check refuses everything beyond a small, well-formed file:
// - at most MaxCompoundEntries directory entries, reached by an iterative walk with a depth and a
//   count limit, each entry at most once;
// - every sector (and every small sector of the mini stream) belongs to at most one chain, so no
//   byte of the file is read twice and the bytes read stay within the file's size;
// - every chain lies inside the file and is exactly as long as its stream.

#include <QByteArray>
#include <QString>

inline constexpr int MaxCompoundEntries = 32;     // reachable entries, the root storage included
inline constexpr int MaxCompoundTreeDepth = 16;   // nesting of siblings and storages

struct CompoundFileCheck {
    bool compound = false;  // the file starts as a compound file does
    QString problem;        // empty when the file may be handed to the compound-file library
    bool ok() const { return compound && problem.isEmpty(); }
};
CompoundFileCheck CheckCompoundFile(const QByteArray& file);
