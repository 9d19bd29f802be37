#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TOutArray;
class TUiCalls;

// What a re-application of the loop and partition rules changed from values a read could not
// get: those values (as their marks name them), and the controls of written values (the zones,
// the EXIT-button partitions, the codes' partitions) the rules changed, each by its page.
struct TRuleChange {
    QObject* Page = nullptr;
    QString Control;
};
struct TRulesOutcome {
    QStringList Sources;
    QList<TRuleChange> Changes;
};

// What the settings engine needs of the main window and its pages. The main window implements
// it; tests implement it with stand-in pages made of named objects. Controls are found by name
// and handled through Qt properties ("text", "checked", "currentIndex", "enabled", "visible").
class IEngineHost {
public:
    virtual ~IEngineHost() = default;

    virtual TOutArray* OutArray() = 0;
    virtual TUiCalls* UiCalls() = 0;

    // A control of the main window (tool button, menu item, tree, memo) by name; nullptr when
    // absent. Any thread (the names are fixed after start-up).
    virtual QObject* WindowControl(const QString& name) = 0;
    // The settings pages in creation order: formCommon, formZones, formPartitions, formACPs,
    // formCodes, formKbds, FormHistory. A page's objectName is its name. Any thread.
    virtual QList<QObject*> Pages() = 0;
    // A control of a page by name, ignoring letter case; nullptr when absent. Any thread.
    virtual QObject* PageControl(QObject* page, const QString& name) = 0;
    // The page shown in the right pane. Any thread (atomic).
    virtual QObject* ShownPage() const = 0;

    // --- user-interface thread only ------------------------------------------------------
    // Puts the module list (three nodes) or the panel list (five nodes) into the page tree,
    // with the selection handler detached while the nodes are replaced.
    virtual void SetPageTree(bool module) = 0;
    virtual int PageTreeNodeCount() = 0;
    virtual void SetTreeHideSelection(bool hide) = 0;
    // Selects the tree's first node, which shows the general page.
    virtual void SelectFirstTreeNode() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // Hides a page form (the network-number and history pages on every connect).
    virtual void HidePage(QObject* page) = 0;
    // Applies every element queued so far, then empties the history page's grid and writes its
    // column headers, so that no cell of an earlier page lands on the next one.
    virtual void ClearHistoryGrid() = 0;
    // Applies every element queued so far, then applies the loop and partition rules for the
    // partition of each loop of the zones page, as after a read of zones or partitions. While
    // the partitions or the zones show values a read could not get, a value the rules change is
    // no value of the device either: it gets back what it showed before the rules ran, and the
    // result names it (see TRulesOutcome).
    virtual TRulesOutcome ApplyLoopAndPartitionRules() = 0;
    // Applies every element queued so far; when the edit `control` of `page` then shows another
    // number than `value` (a page rule changed what a read queued), gives it back `value` without
    // running the page's rules and returns true.
    virtual bool KeepReadNumber(QObject* page, const QString& control, int value) = 0;
    // The item of zone `loop`'s event list that stands for an event code missing from the event
    // table, put into that list when it is not there yet; -1 when there is no such list.
    virtual int UnlistedEventItem(int loop, const QString& code) = 0;
    // Creates and shows (true) or closes and frees (false) the waiting window of the history erase.
    virtual void ShowWaitWindow(bool show) = 0;
    // Shows a modal message box owned by the main window, with an OK button and no icon, and
    // returns when it has been closed.
    virtual void ShowMessageBox(const QString& caption, const QString& text) = 0;

    // Firmware update: the embedded panel image's version; false when no image is embedded.
    virtual bool PanelImageVersion(int& major, int& minor) = 0;
    // Shows the firmware-update window with its exit button enabled or disabled.
    virtual void ShowUpdateWindow(bool exitEnabled) = 0;
    // Sets the update window's mode back to 0 (shown).
    virtual void ResetUpdateMode() = 0;

    // Finds a page by its name; nullptr when absent.
    QObject* Page(const QString& name) {
        for (QObject* p : Pages())
            if (p && p->objectName() == name) return p;
        return nullptr;
    }
};
