#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TOutArray;
class TOutElement;

// Applies output-queue elements to the controls they name. Each applier raises
// EApplyError for a text it cannot use (no integer, no colour); the drain drops that element.
class EApplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Appliers {

// Text readings of the appliers.
bool TextAsBool(const QString& text);
int TextAsInt(const QString& text);        // raises EApplyError
QColor TextAsColor(const QString& text);   // raises EApplyError

void ApplyMemoLine(QObject* memo, const QString& text, bool flag);
void ApplyControlText(QObject* control, const QString& text);
void ApplyEnabled(QObject* component, const QString& text);
void ApplyListRow(QObject* list, const QString& row, const QString& text, int stateImage);
void ApplyItemImage(QObject* item, int stateImage);
void ApplyNewListRow(QObject* list, const QString& caption, const QStringList& subItems);
void ApplyClearList(QObject* list);
void ApplyControlColor(QObject* control, const QString& text);
void ApplyGridCell(QObject* grid, const QString& text, int row, int col);

} // namespace Appliers

// Everything the drain needs from the main window beyond the controls themselves.
struct TDrainContext {
    // Sets a status-bar panel's text.
    std::function<void(int panel, const QString& text)> SetStatusText;
    // Shows a modal message box with the text.
    std::function<void(const QString& text)> ShowMessage;
    // Applies a slider element (thumb value or live level) and repaints the detector pictures.
    std::function<void(QObject* slider, const QString& text, int value)> ApplyTriSlider;
    // A read has ended (the element RestoreClearedText followed by the read's clearing).
    std::function<void(int clearing)> ReadEnded;
};

// Takes every pending element from the queue and applies it, each inside its own guard: an
// element that fails is dropped alone.
void DrainOutArray(TOutArray& queue, const TDrainContext& context);
