#pragma once

// Drives the zones and partitions pages inside the real main window (offscreen), connected to
// an emulated Torvix panel or not: finds their controls, acts as the user does, runs the page
// commands and waits for them.

#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "ui/FormIncl.h"
#include "ui/FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

namespace panelpages {

using namespace std::chrono_literals;

template <typename T>
T* Ctl(TformIncl* page, const QString& name) {
    auto* control = qobject_cast<T*>(page->FindControl(name));
    if (!control) throw std::runtime_error("no control " + name.toStdString() + " on " + page->objectName().toStdString());
    return control;
}

inline QString N(const char* prefix, int number) { return QLatin1String(prefix) + QString::number(number); }

// The window with its pages; `version` is the emulated panel's version answer.
class TPanelPages {
public:
    explicit TPanelPages(bool connect = true, const std::string& version = "VER Torvix 000.038") {
        rig_.Emulator().UpdatePanel([&](PanelState& s) { s.versionText = version; });
        if (connect) rig_.Connect(2);
    }

    TMainWindowRig& Rig() { return rig_; }
    DeviceEmulator& Emu() { return rig_.Emulator(); }
    TformMain& Window() { return rig_.Window(); }
    TformIncl* Zones() { return Window().PageByName(QStringLiteral("formZones")); }
    TformIncl* Partitions() { return Window().PageByName(QStringLiteral("formPartitions")); }

    QLineEdit* ZEdit(const char* prefix, int loop) { return Ctl<QLineEdit>(Zones(), N(prefix, loop)); }
    QComboBox* ZList(const char* prefix, int loop) { return Ctl<QComboBox>(Zones(), N(prefix, loop)); }
    QWidget* ZWidget(const char* prefix, int loop) { return Ctl<QWidget>(Zones(), N(prefix, loop)); }
    QLineEdit* PEdit(const char* prefix, int p) { return Ctl<QLineEdit>(Partitions(), N(prefix, p)); }
    QCheckBox* PBox(const char* prefix, int p) { return Ctl<QCheckBox>(Partitions(), N(prefix, p)); }
    QLineEdit* PEdit(const char* name) { return Ctl<QLineEdit>(Partitions(), QLatin1String(name)); }
    QCheckBox* PBox(const char* name) { return Ctl<QCheckBox>(Partitions(), QLatin1String(name)); }

    bool FireMark(int loop) { return !ZWidget("imFire", loop)->isHidden(); }
    int PartitionOf(int loop) { return ZList("cbRazdNum", loop)->currentIndex() + 1; }

    // The user picks a partition for a loop.
    void PickPartition(int loop, int partition) {
        QComboBox* list = ZList("cbRazdNum", loop);
        list->setCurrentIndex(partition - 1);
        emit list->activated(partition - 1);
    }

    // Shows a page through its node in the page tree.
    void Show(const QString& nodeText, TformIncl* page) {
        auto* tree = qobject_cast<QTreeWidget*>(Window().WindowControl(QStringLiteral("tv1")));
        const auto nodes = tree->findItems(nodeText, Qt::MatchExactly);
        if (nodes.isEmpty()) throw std::runtime_error("no tree node " + nodeText.toStdString());
        tree->setCurrentItem(nodes.front());
        if (!WaitUntil([&] { return Window().CurrentPage() == page && page->isVisible(); }))
            throw std::runtime_error("page not shown: " + page->objectName().toStdString());
    }
    void ShowZones() { Show(QStringLiteral("Параметры шлейфов"), Zones()); }
    void ShowPartitions() { Show(QStringLiteral("Настройки разделов"), Partitions()); }

    // Runs a page command of the window and waits until the worker is idle again with every
    // queued value applied.
    void Run(void (TformMain::*command)()) {
        Emu().ClearLog();
        (Window().*command)();
        TMainThread* worker = Window().MainThread();
        if (!worker) throw std::runtime_error("not connected");
        if (!WaitUntil([&] {
                return worker->Command.load() == wcIdle && Window().OutArray()->PendingCount() == 0 &&
                       QApplication::overrideCursor() == nullptr;
            },
                       60s))
            throw std::runtime_error("the page command did not end");
    }

    // Command texts received since the last Run that start with `prefix`.
    std::vector<std::string> CommandsStarting(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : Emu().Commands())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    int CountOf(const std::string& command) {
        const auto all = Emu().Commands();
        return static_cast<int>(std::count(all.begin(), all.end(), command));
    }

private:
    TMainWindowRig rig_;
};

// Parameterised cases are named as their `name`.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// A case of the pages' own rules: what the user does, and what the pages then show.
struct TPageRuleCase {
    std::string name;
    std::function<void(TPanelPages&)> act;
    std::function<void(TPanelPages&)> check;
};

}  // namespace panelpages
