#pragma once

#include <QString>

#include <optional>

// Moves a file out of the way within its folder, to a name no file has yet: the file's name
// followed by `suffix` ("current.ini.unreadable"), then by `suffix`, '-' and 2, 3, ... Nothing
// is ever replaced, and the file keeps every byte. Gives the new path, or nothing when the file
// could not be moved; `why` then says why, in Russian.
std::optional<QString> MoveAside(const QString& fileName, const QString& suffix, QString& why);
