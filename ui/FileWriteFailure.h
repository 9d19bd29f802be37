#pragma once

#include <QFileDevice>
#include <QString>

// Why a file could not be written, in Russian, for the user's message box: the platform's own
// error text is English. The reason is worked out from the file's folder (missing, not
// writable), the file itself (a folder, write-protected) and, failing those, the kind of
// failure the file reported.
QString FileWriteFailure(const QString& fileName, QFileDevice::FileError error);
