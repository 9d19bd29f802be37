#include "engine/WaitPumping.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

void WaitPumping(uint32_t ms, const std::function<void()>& stepBar, int32_t stepMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastStep = 0;
    const bool hasEventLoop = QAbstractEventDispatcher::instance() != nullptr;
    while (clock.elapsed() <= static_cast<qint64>(ms)) {
        const qint64 now = clock.elapsed();
        if (now - lastStep >= stepMs) {
            lastStep = now;
            if (stepBar)
                stepBar();
        }
        if (hasEventLoop)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
