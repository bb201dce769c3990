#pragma once

#include <QString>

namespace kvtest {

// Copies a database file leaving its blocks of zeros as holes: most pages of a fresh
// database are nearly empty, so the copy writes well under half its size. The copy
// reads the same, and the engine fills a hole as it writes a page there.
void copyDatabaseFile(const QString& from, const QString& to);

// Copies a file as its holes lie, the data in the kernel: nothing of it passes through
// this process, nor is it compared. For templates already written by copyDatabaseFile,
// copied for every test: the holes of the source stay holes in the copy.
void copyFileWithHoles(const QString& from, const QString& to);

} // namespace kvtest
