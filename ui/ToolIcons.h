#pragma once

#include <QIcon>

// The tool bar's pictures, drawn by the program so that they look the same on every desktop.
enum class TToolIcon { Connect, Disconnect, Read, ReadAll, Write, WriteAll, Default, DefaultAll };

QIcon ToolIcon(TToolIcon kind);
