#pragma once

#include <QString>

// The folder of the running program file, with a trailing '/'. "current.ini", "windows.ini"
// and "Messages.txt" live there.
QString ExeDir();
