#pragma once

#include <QFileDevice>
#include <QString>

// Why a file could not be written, in Russian, for the user's message box: the platform's own
// error text is English. The reason is worked out from the file's folder (missing, not
// writable), the file itself (a folder, write-protected) and, failing those, the kind of
// failure the file reported.
QString FileWriteFailure(const QString& fileName, QFileDevice::FileError error);

// Whether the file is there and its user keeps it from being written: the user may not write
// it, or no one may by its permission bits (the write permission taken from owner, group and
// others alike, as "chmod a-w" leaves it). The second holds also for the superuser, whom the
// system lets write any file: a file its user write-protected is never replaced.
bool IsWriteProtected(const QString& fileName);
