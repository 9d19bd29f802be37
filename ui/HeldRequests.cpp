#include "ui/HeldRequests.h"

#include <algorithm>

THeldRequests::THold::~THold() {
    if (owner_) owner_->release(id_);
}

THeldRequests::THeldRequests(std::function<void(unsigned)> run, std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), run_(std::move(run)), say_(std::move(say)) {}

THeldRequests::THold THeldRequests::Hold(const QString& until) {
    holds_.emplace_back(++nextId_, until);
    return THold(this, nextId_);
}

bool THeldRequests::PutOff(TRequest request) {
    if (!Held()) return false;
    if (!Pending(request)) {
        pending_ |= request;
        // The oldest hold ends last: it names what the request waits for.
        const QString& until = holds_.front().second;
        say_(request == Close ? QStringLiteral("Программа будет закрыта, когда %1.").arg(until)
                              : QStringLiteral("Отключение будет выполнено, когда %1.").arg(until));
    }
    return true;
}

void THeldRequests::release(int id) {
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(), [id](const auto& hold) { return hold.first == id; }),
                 holds_.end());
    // From the event loop, not from inside the code whose hold has just ended.
    if (!Held() && pending_ != 0) QMetaObject::invokeMethod(this, &THeldRequests::runPending, Qt::QueuedConnection);
}

void THeldRequests::runPending() {
    // Held again meanwhile: the requests wait for that hold to end too.
    if (Held() || pending_ == 0) return;
    run_(std::exchange(pending_, 0u));
}
