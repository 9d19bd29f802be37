#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Work on the user-interface thread that keeps using the objects of the connection (the
// controller, the worker thread, the port), or is about to make them (the connect command's
// dialogs), across a wait that lets window events through holds the requests that would free
// them: the main window's close and the disconnect. Such a request
// made while anything holds is put off, said once in the log pane with what it waits for, and
// runs from the event loop once the last hold has ended; it is never lost. User-interface
// thread only.
class THeldRequests : public QObject {
    Q_OBJECT
public:
    enum TRequest : unsigned { Disconnect = 1, Close = 2 };

    // One hold, from Hold() until it is destroyed.
    class THold {
    public:
        THold(THold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_) {}
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
        THold& operator=(THold&&) = delete;
        ~THold();

    private:
        friend class THeldRequests;
        THold(THeldRequests* owner, int id) : owner_(owner), id_(id) {}
        QPointer<THeldRequests> owner_;
        int id_;
    };

    // `run` gets the requests put off (TRequest bits) once nothing holds them any more; `say`
    // puts a line into the log pane.
    THeldRequests(std::function<void(unsigned requests)> run, std::function<void(const QString&)> say,
                  QObject* parent = nullptr);

    // `until` names what the hold waits for, as it ends the sentence "…, когда <until>.":
    // "закончится прошивка".
    [[nodiscard]] THold Hold(const QString& until);
    bool Held() const { return !holds_.empty(); }
    // While something holds: notes the request to run later and returns true (the caller does
    // not run it now). False when nothing holds.
    bool PutOff(TRequest request);
    // The request was put off and has not run yet.
    bool Pending(TRequest request) const { return (pending_ & request) != 0; }

private:
    void release(int id);
    void runPending();

    std::function<void(unsigned)> run_;
    std::function<void(const QString&)> say_;
    std::vector<std::pair<int, QString>> holds_;  // id and what it waits for, oldest first
    int nextId_ = 0;
    unsigned pending_ = 0;
};
