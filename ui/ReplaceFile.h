#pragma once

#include <QByteArray>
#include <QString>

// Replacing the whole content of a file in one step. The new content goes into a temporary
// file created afresh in the file's own folder, which is then renamed over the file: a reader
// sees the old content or the new, and a failed write leaves the old file as it was. A link is
// followed: the file it points to is replaced, and the temporary file lies beside that file.
//
// The temporary file is named after the file, the program's mark and six letters
// ("current.ini.torvix-tmp-AbCdEf"). Where that name would be longer than the folder's file
// system takes (at most 255 bytes of UTF-8), the file's name is cut to fit, at a whole
// character, and followed by '~' and eight hexadecimal digits of a digest of the whole name
// ("<the name's first bytes>~3f1a09c2.torvix-tmp-AbCdEf"), so that files whose names begin
// alike keep their temporary files apart. Any name the file system takes can be written so.

// Writes `bytes` as the file's new content; the new file keeps the old one's permissions. A
// file its user write-protected, or a name longer than the file system takes, is refused.
// False on failure, with the reason, in Russian, in `error`.
bool ReplaceFileContent(const QString& fileName, const QByteArray& bytes, QString& error);

// Removes what an interrupted ReplaceFileContent() of that file left: its temporary files, and
// nothing else (a user's "current.ini.backup" stays). Returns how many were removed.
int RemoveInterruptedWrites(const QString& fileName);
