#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>

// Small helpers the pages use while they build their controls.

// Gives a control its name and, when one is given, its default value (the "hint" property that
// the page's defaults and ini fallbacks use).
template <typename T>
T* Named(T* widget, const QString& name, const QString& hint = QString())
{
    widget->setObjectName(name);
    if (!hint.isNull())
        widget->setProperty("hint", hint);
    return widget;
}

// A control name made of a prefix and a number ("etType" + 3).
inline QString Numbered(const char* prefix, int number)
{
    return QLatin1String(prefix) + QString::number(number);
}

// A centred, word-wrapped column heading of a grid of controls.
inline QLabel* HeaderLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = Named(new QLabel(text, parent), QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
