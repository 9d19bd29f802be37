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
    // Pending events run at least once, also for a wait that is over before it began (a busy
    // machine can take longer than the wait to get here).
    do {
        const qint64 now = clock.elapsed();
        if (now - lastStep >= stepMs) {
            lastStep = now;
            if (stepBar)
                stepBar();
        }
        if (hasEventLoop)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (clock.elapsed() <= static_cast<qint64>(ms));
}
