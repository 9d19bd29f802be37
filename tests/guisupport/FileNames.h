#pragma once

#include <QChar>
#include <QString>

// A file name of exactly `bytes` bytes of UTF-8: `letter` repeated, then `suffix`, with one 'x'
// in front where a letter of two bytes leaves one byte over. A file system takes names of up
// to 255 bytes, so a Cyrillic name has half as many letters as a Latin one of the same length.
QString NameOfBytes(qsizetype bytes, QChar letter, const QString& suffix = QStringLiteral(".ini"));

// Kills a child process in the middle of replacing `file` through TIniFile::UpdateFile() (its
// write passes a file-size limit and the process dies of it, as a program killed while saving
// does), so that what such a write leaves behind can be looked at. False when the child did
// not die in the write (it failed before writing, or finished).
bool KillWriteMidway(const QString& file);
