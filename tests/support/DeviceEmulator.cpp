/*
 * Emulates a panel, a module, or a panel reached through a module, on the master side of a
 * pseudo-terminal whose slave path the tool under test opens. A serving thread cuts the incoming
 * bytes into frames, logs each one, picks an answer from the device state and the fault switches,
 * and writes it back: at once, after a delay, later while more frames arrive, or in chunks. The
 * public methods share one mutex with that thread to change state and faults and to read the log,
 * and waiters wake on each log entry. Start opens the line; Stop or CloseLine ends the thread, and
 * CloseLine also hangs up the slave side.
 */
#include "support/DeviceEmulator.h"

#include "support/EmulatedBootLoader.h"
#include "support/EmulatedModule.h"
#include "support/EmulatedPanel.h"
#include "support/EmulatorText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <random>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Switches read by Answer and Render under the lock; the zero values mean a normal line.
// ClearFaults restores them all at once.
struct Faults {
    bool silent = false;
    bool refuseLogin = false;
    bool garbage = false;
    int delayMs = 0;
    int lateMs = 0;
    // Zero sends an answer in one write; otherwise it is written this many bytes at a time,
    // chunkGapMs apart.
    std::size_t chunkBytes = 0;
    int chunkGapMs = 0;
    bool noTerminator = false;
    // When larger than an answer, the answer is padded with spaces to this total length.
    std::size_t overLong = 0;
    bool shortRecords = false;
    bool nonHex = false;
    bool bare = false;
};

// A canned answer for one command, sent verbatim. A positive count is used up one answer at a
// time; the default -1 is never used up.
struct ForcedReply {
    std::string raw;
    int times = -1;
};

// The answer bytes with the line's faults applied, and how to send them.
struct Outgoing {
    std::string bytes;
    std::string request;  // the frame answered
    int delayMs = 0;
    int lateMs = 0;  // sent this long after the frame came, meanwhile further frames are taken
    std::size_t chunkBytes = 0;
    int chunkGapMs = 0;
};

// FD_CLOEXEC closes the descriptor in any program the test process starts with exec.
void SetCloexec(int fd) {
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

// The members above the private section are read and written by DeviceEmulator under mutex_. The
// serving thread owns the descriptors, late_ and hangUp_.
class DeviceEmulator::Impl {
public:
    explicit Impl(Kind kind) : kind_(kind) {}
    ~Impl() { Stop(); }

    void Start();
    void Stop();
    void CloseLine();

    Kind kind_;
    // Guards the device states, faults, canned replies, silence rules, log, counter, observer and
    // slave path.
    mutable std::mutex mutex_;
    // Notified after each log entry, incoming or outgoing; the Wait methods sleep on it.
    mutable std::condition_variable logChanged_;
    std::condition_variable stopChanged_;
    PanelState panel_;
    ModuleState module_;
    Faults faults_;
    // Keyed by the command text after the address.
    std::map<std::string, ForcedReply> replies_;
    // For each command, how many more of its frames get no answer; the entry is removed when it
    // reaches zero.
    std::map<std::string, int> silentFor_;
    std::string silentFrom_;  // empty: none
    std::string hangUpAt_;    // empty: none
    std::vector<FrameRecord> log_;
    // Counts incoming frames only; ClearLog resets it together with the log.
    std::size_t received_ = 0;
    std::function<void(const FrameRecord&)> observer_;
    std::string slavePath_;

private:
    enum class Target { None, Panel, Module };

    void Serve();
    void TakeFrames(std::string& buffer);
    void HandleFrame(const std::string& frame);
    bool Answer(const FrameRecord& in, Outgoing& out);  // under the lock
    Target Route(int address) const;
    DeviceReply Execute(Target target, const std::string& command);
    std::string Render(const FrameRecord& in, const DeviceReply& reply);
    std::string Garbage();
    void Send(const Outgoing& out);
    // Sends the late answers that are due; returns the ms until the next one (or `idleMs`).
    int SendDue(int idleMs);
    bool WriteAll(const char* data, std::size_t size);
    bool WaitStop(int ms);  // true when stopping
    void Log(FrameRecord rec);  // an answer sent

    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the line up while the tool has not opened it (or reopens it)
    // A pipe whose write end Stop and CloseLine use to break the serving thread out of poll.
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closeLine_{false};
    bool hangUp_ = false;  // serving thread only: a frame asked for the line to go
    // A fixed seed, so Garbage yields the same bytes from run to run.
    std::mt19937 random_{4711};
    // Each entry holds its due time; SendDue only looks at the front.
    std::deque<std::pair<Clock::time_point, Outgoing>> late_;  // serving thread only
};

// ---------------------------------------------------------------------------------------------
// Line and thread

void DeviceEmulator::Impl::Start() {
    // A second Start while running, or while the line is still open, does nothing.
    if (thread_.joinable() || master_ >= 0) return;
    termios raw{};
    // Raw mode: no echo and no line translation, so CR reaches TakeFrames unchanged.
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&master_, &slaveKeep_, name, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    SetCloexec(master_);
    SetCloexec(slaveKeep_);
    // Non-blocking, so Serve's read and WriteAll never hang on the master.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // On failure the pty pair is closed again, so a later Start begins from nothing.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(master_);
        close(slaveKeep_);
        master_ = slaveKeep_ = -1;
        throw std::runtime_error("pipe2 failed");
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slavePath_ = name;
    }
    // Reset here so that a Start after Stop or after a hang-up serves again.
    stop_ = false;
    closeLine_ = false;
    hangUp_ = false;
    late_.clear();
    thread_ = std::thread([this] { Serve(); });
}

void DeviceEmulator::Impl::Stop() {
    {
        // stop_ is set under the mutex so that WaitStop cannot check its predicate and then miss
        // the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopChanged_.notify_all();
    if (wake_[1] >= 0) {
        const char c = 's';
        [[maybe_unused]] auto n = write(wake_[1], &c, 1);
    }
    // Joined before the descriptors close, so the serving thread never uses a closed one.
    if (thread_.joinable()) thread_.join();
    // Closes the wake pipe too, unlike CloseLine.
    for (int* fd : {&master_, &slaveKeep_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void DeviceEmulator::Impl::CloseLine() {
    // Read by other code; set before the thread stops.
    closeLine_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopChanged_.notify_all();
    if (wake_[1] >= 0) {
        const char c = 'c';
        [[maybe_unused]] auto n = write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    // The serving thread has ended: closing the master now hangs up the slave side.
    if (master_ >= 0) close(master_);
    if (slaveKeep_ >= 0) close(slaveKeep_);
    master_ = slaveKeep_ = -1;
}

bool DeviceEmulator::Impl::WaitStop(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void DeviceEmulator::Impl::Serve() {
    std::string buffer;
    char chunk[1024];
    while (!stop_) {
        // Sends any late answers that are due and gets the poll timeout: 200 ms when none wait, or
        // less when one falls due sooner, e.g. 50 ms.
        const int waitMs = SendDue(200);
        if (stop_) break;
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int r = poll(fds, 2, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Stop or CloseLine wrote to the pipe: drain it and let the loop condition see stop_.
        if (fds[1].revents & POLLIN) {
            while (read(wake_[0], chunk, sizeof chunk) > 0) {
            }
            continue;  // the loop condition decides
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                TakeFrames(buffer);
                // A frame asked for a hang-up; the rest of the buffer is dropped.
                if (hangUp_) break;
                continue;
            }
            // A read of zero or a hard error falls through to the hang-up check below.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No slave open at the moment: wait instead of spinning on the hang-up.
            if (WaitStop(20)) break;
        }
    }
    // After a hang-up the thread closes the line itself; Stop later finds -1 and skips those
    // descriptors.
    if (!hangUp_) return;
    // As CloseLine, from the serving thread: closing the master hangs up the slave side.
    closeLine_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopChanged_.notify_all();
    close(master_);
    close(slaveKeep_);
    master_ = slaveKeep_ = -1;
}

// Cuts complete frames out of the received bytes: each starts at '+' or '%' and ends at CR.
void DeviceEmulator::Impl::TakeFrames(std::string& buffer) {
    // Example: "xx+0001ab\r+00" yields the frame "+0001ab", drops "xx" and keeps "+00" for the
    // next read.
    for (;;) {
        const auto start = buffer.find_first_of("+%");
        // No frame mark anywhere: the bytes can start no frame and are dropped.
        if (start == std::string::npos) {
            buffer.clear();
            return;
        }
        const auto cr = buffer.find('\r', start);
        if (cr == std::string::npos) {
            buffer.erase(0, start);
            if (buffer.size() > 65536) buffer.clear();  // a frame that never ends
            return;
        }
        std::string frame = buffer.substr(start, cr - start);
        buffer.erase(0, cr + 1);
        // Line feeds inside a frame are dropped; one after the CR lies before the next mark and is
        // discarded above.
        frame.erase(std::remove(frame.begin(), frame.end(), '\n'), frame.end());
        HandleFrame(frame);
        if (hangUp_) return;  // nothing after that frame reaches the device
    }
}

void DeviceEmulator::Impl::HandleFrame(const std::string& frame) {
    FrameRecord in;
    in.dir = FrameRecord::Dir::In;
    in.at = Clock::now();
    in.bytes = frame;
    // TakeFrames guarantees a non-empty frame starting with '+' or '%'.
    in.prefix = frame[0];
    long address = 0;
    // Example: "+0001id=abc" gives address 1 and command "id=abc". When the four characters are
    // not hex, address keeps FrameRecord's default and the command stays empty; Answer gives no
    // reply for a negative address.
    if (frame.size() >= 5 && emu::ParseHex(frame.substr(1, 4), address)) {
        in.address = static_cast<int>(address);
        in.command = frame.substr(5);
    }
    // Logging and judging happen under one lock: once a test sees the frame in the log, the
    // fault switches it was judged by are settled.
    Outgoing out;
    bool answer = false;
    std::function<void(const FrameRecord&)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++received_;
        log_.push_back(in);
        observer = observer_;
        answer = Answer(in, out);
    }
    logChanged_.notify_all();
    // Called outside the lock, so the observer can call the public methods, which take the same
    // non-recursive mutex.
    if (observer) observer(in);
    if (!answer) return;
    out.request = frame;
    // The due time counts from the frame's arrival, not from now; SendDue sends it from the
    // serving thread.
    if (out.lateMs > 0)
        late_.emplace_back(in.at + std::chrono::milliseconds(out.lateMs), out);
    else
        Send(out);
}

int DeviceEmulator::Impl::SendDue(int idleMs) {
    while (!late_.empty() && !stop_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(late_.front().first - Clock::now());
        // Example: the front answer due in 350 ms with idleMs 200 returns 200; due in 50 ms
        // returns 50.
        if (left.count() > 0) return static_cast<int>(std::min<long long>(left.count(), idleMs));
        // Entries behind the front are sent in queue order, even if one of them was due earlier.
        const Outgoing out = std::move(late_.front().second);
        late_.pop_front();
        Send(out);
    }
    return idleMs;
}

void DeviceEmulator::Impl::Send(const Outgoing& out) {
    // A stop during the delay drops the answer unlogged.
    if (out.delayMs > 0 && WaitStop(out.delayMs)) return;
    FrameRecord rec;
    rec.dir = FrameRecord::Dir::Out;
    rec.at = Clock::now();
    rec.bytes = out.bytes;
    rec.request = out.request;
    Log(std::move(rec));  // before the first byte, so whoever reads the answer finds it logged
    // Example: 25 bytes with chunkBytes 10 go out as 10, 10 and 5 bytes with a gap before the
    // second and third.
    const std::size_t step = out.chunkBytes > 0 ? out.chunkBytes : out.bytes.size();
    for (std::size_t pos = 0; pos < out.bytes.size(); pos += step) {
        // A stop during a gap leaves the rest unwritten, though the log holds the whole answer.
        if (pos > 0 && out.chunkGapMs > 0 && WaitStop(out.chunkGapMs)) break;
        if (!WriteAll(out.bytes.data() + pos, std::min(step, out.bytes.size() - pos))) break;
    }
}

// Writes all bytes unless the line stays blocked for 2 s (nobody reads the slave) or the
// emulator stops.
bool DeviceEmulator::Impl::WriteAll(const char* data, std::size_t size) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(master_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN means the pty buffer is full; poll for room in 20 ms steps until the deadline.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (stop_ || Clock::now() > deadline) return false;
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 20);
    }
    return true;
}

// Records an outgoing answer; HandleFrame logs incoming frames itself, under the lock it judges
// them in.
void DeviceEmulator::Impl::Log(FrameRecord rec) {
    std::function<void(const FrameRecord&)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(rec);
        observer = observer_;
    }
    logChanged_.notify_all();
    if (observer) observer(rec);
}

// ---------------------------------------------------------------------------------------------
// Devices

DeviceEmulator::Impl::Target DeviceEmulator::Impl::Route(int address) const {
    switch (kind_) {
    case Kind::Panel:
        return address == panel_.objectNumber ? Target::Panel : Target::None;
    case Kind::Module:
        return address == module_.objectNumber ? Target::Module : Target::None;
    case Kind::PanelBehindModule:
        // With passThrough on, the panel is reached first even if both devices share a number.
        if (module_.passThrough && address == panel_.objectNumber) return Target::Panel;
        if (address == module_.objectNumber) return Target::Module;
        return Target::None;
    }
    return Target::None;
}

DeviceReply DeviceEmulator::Impl::Execute(Target target, const std::string& command) {
    const bool module = target == Target::Module;
    BootState& boot = module ? module_.boot : panel_.boot;
    std::string& version = module ? module_.versionText : panel_.versionText;
    // The boot loader handles every command while active, and also the command that enters it.
    if (boot.active || EmulatedBootLoader::Enters(command, module))
        return EmulatedBootLoader::Handle(command, boot, module, version);
    if (emu::StartsWith(command, "id=")) {
        const std::string& key = module ? module_.masterKey : panel_.masterKey;
        bool& loggedIn = module ? module_.loggedIn : panel_.loggedIn;
        // Compares the text after "id=" with the master key; refuseLogin refuses even the right
        // key.
        if (faults_.refuseLogin || command.substr(3) != key) return DeviceReply::Refuse();
        loggedIn = true;
        return DeviceReply::Ok();
    }
    return module ? EmulatedModule::Handle(command, module_) : EmulatedPanel::Handle(command, panel_);
}

bool DeviceEmulator::Impl::Answer(const FrameRecord& in, Outgoing& out) {
    if (in.address < 0) return false;
    // Checked before routing, so a frame for any non-negative address, reached or not, can end the
    // line.
    if (!hangUpAt_.empty() && in.command == hangUpAt_) {
        hangUpAt_.clear();
        hangUp_ = true;
        return false;
    }
    // The frame that turns silence on gets no answer either, since faults_.silent is checked next.
    if (!silentFrom_.empty() && in.command == silentFrom_) {
        silentFrom_.clear();
        faults_.silent = true;
    }
    const Target target = Route(in.address);
    if (target == Target::None || faults_.silent) return false;

    // Counts down only for frames that would otherwise be answered.
    if (auto it = silentFor_.find(in.command); it != silentFor_.end() && it->second > 0) {
        if (--it->second == 0) silentFor_.erase(it);
        return false;
    }
    out.delayMs = faults_.delayMs;
    out.lateMs = faults_.lateMs;
    out.chunkBytes = faults_.chunkBytes;
    out.chunkGapMs = faults_.chunkGapMs;

    // A canned reply skips the device state and the garbage and render faults, but keeps the
    // timing faults.
    if (auto it = replies_.find(in.command); it != replies_.end()) {
        out.bytes = it->second.raw;
        if (it->second.times > 0 && --it->second.times == 0) replies_.erase(it);
        return true;
    }
    const DeviceReply reply = Execute(target, in.command);
    // A device that has nothing to say leaves the frame unanswered.
    if (reply.type == DeviceReply::Type::None) return false;
    out.bytes = faults_.garbage ? Garbage() : Render(in, reply);
    return true;
}

std::string DeviceEmulator::Impl::Render(const FrameRecord& in, const DeviceReply& reply) {
    // Ok, Value and Refuse answers carry a colon after the address; records do not.
    const bool colon = reply.type != DeviceReply::Type::Record && reply.type != DeviceReply::Type::None;
    // Example: a Value "12" for the frame "+0001..." renders "+0001:12OK\r\n"; with bare on it
    // renders "0001:12OK\r\n".
    std::string head = (faults_.bare && colon ? std::string() : std::string(1, in.prefix)) + emu::Hex(in.address, 4);
    std::string body = reply.text;
    std::string tail = faults_.noTerminator ? "\r\n" : "OK\r\n";
    switch (reply.type) {
    case DeviceReply::Type::Ok:
        head += ':';
        break;
    case DeviceReply::Type::Value:
        head += ':';
        break;
    case DeviceReply::Type::Refuse:
        head += ':';
        // A refusal always ends "ERR\r\n", whatever noTerminator says.
        body = "ERR";
        tail = "\r\n";
        break;
    case DeviceReply::Type::Record:
    case DeviceReply::Type::None:
        break;
    }
    if (reply.numeric && faults_.shortRecords && !body.empty()) {
        // A history record loses one character; a multi-value answer its last field.
        const auto blank = body.rfind(' ');
        const bool record = reply.type == DeviceReply::Type::Record;
        // Example: the value answer "12 34 56" becomes "12 34"; the record "ABCDEF" becomes
        // "ABCDE".
        body.erase(record || blank == std::string::npos ? body.size() - 1 : blank);
    }
    if (reply.numeric && faults_.nonHex)
        for (char& c : body)
            if (emu::HexDigit(c) >= 0) c = 'G';
    std::string all = head + body;
    // Example: overLong 20 with a 12-byte answer adds 8 spaces before the tail.
    if (faults_.overLong > all.size() + tail.size())
        all.append(faults_.overLong - all.size() - tail.size(), ' ');
    return all + tail;
}

// Bytes that belong to no answer: no frame marks and never the letters of "OK".
std::string DeviceEmulator::Impl::Garbage() {
    static const std::string chars = "#$&*!?~@=<>|;_ZQXJWV\x7f\x81\x9c\xb5\xd0\xfe";
    // Between 12 and 40 bytes, drawn from the seeded generator.
    std::uniform_int_distribution<std::size_t> len(12, 40);
    std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
    std::string out(len(random_), ' ');
    for (char& c : out) c = chars[pick(random_)];
    return out;
}

// ---------------------------------------------------------------------------------------------
// Public face

DeviceEmulator::DeviceEmulator(Kind kind, int panelObject, int moduleNumber,
                               const std::string& panelKey, const std::string& moduleKey)
    : kind_(kind), impl_(std::make_unique<Impl>(kind)) {
    // The address each device answers to and the key its login expects.
    impl_->panel_.objectNumber = panelObject;
    impl_->panel_.masterKey = panelKey;
    impl_->module_.objectNumber = moduleNumber;
    impl_->module_.masterKey = moduleKey;
}

DeviceEmulator::~DeviceEmulator() { Stop(); }

void DeviceEmulator::Start() { impl_->Start(); }
void DeviceEmulator::Stop() { impl_->Stop(); }
void DeviceEmulator::CloseLine() { impl_->CloseLine(); }

std::string DeviceEmulator::SlavePath() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    return impl_->slavePath_;
}

PanelState DeviceEmulator::Panel() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    return impl_->panel_;
}
void DeviceEmulator::SetPanel(const PanelState& state) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->panel_ = state;
}
void DeviceEmulator::UpdatePanel(const std::function<void(PanelState&)>& change) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    change(impl_->panel_);
}
ModuleState DeviceEmulator::Module() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    return impl_->module_;
}
void DeviceEmulator::SetModule(const ModuleState& state) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->module_ = state;
}
void DeviceEmulator::UpdateModule(const std::function<void(ModuleState&)>& change) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    change(impl_->module_);
}

void DeviceEmulator::SetBootLoader(bool active) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // Only Module uses the module's loader; Panel and PanelBehindModule set the panel's.
    BootState& boot = kind_ == Kind::Module ? impl_->module_.boot : impl_->panel_.boot;
    boot.active = active;
    // Entering the loader marks its memory as not erased.
    if (active) boot.erased = false;
}

void DeviceEmulator::AddHistoryEvent(const std::string& contactId, bool sent) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    ModuleState& m = impl_->module_;
    // Example: pointer 3725 gives the stamp 01:02:05.
    const int n = m.historyPointer;  // one second per slot keeps the stamps distinct
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", (n / 3600) % 24, (n / 60) % 60, n % 60);
    m.history[m.historyPointer] = MakeHistoryRecord(contactId, sent, "01/01/24", stamp);
    // The pointer wraps from 65535 to 0.
    m.historyPointer = static_cast<std::uint16_t>(m.historyPointer + 1);
}

void DeviceEmulator::SetSilent(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.silent = on;
}
void DeviceEmulator::SetRefuseLogin(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.refuseLogin = on;
}
void DeviceEmulator::SetGarbage(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.garbage = on;
}
void DeviceEmulator::SetDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.delayMs = ms;
}
void DeviceEmulator::SetLateMs(int ms) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.lateMs = ms;
}
void DeviceEmulator::SetChunks(std::size_t bytes, int gapMs) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.chunkBytes = bytes;
    impl_->faults_.chunkGapMs = gapMs;
}
void DeviceEmulator::SetNoTerminator(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.noTerminator = on;
}
void DeviceEmulator::SetOverLong(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.overLong = bytes;
}
void DeviceEmulator::SetShortRecords(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.shortRecords = on;
}
void DeviceEmulator::SetNonHex(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.nonHex = on;
}
void DeviceEmulator::SetBareAnswers(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->faults_.bare = on;
}
void DeviceEmulator::SetReply(const std::string& command, const std::string& rawAnswer, int times) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // A count of zero removes the canned reply; a negative one stays until cleared.
    if (times == 0)
        impl_->replies_.erase(command);
    else
        impl_->replies_[command] = ForcedReply{rawAnswer, times};
}
void DeviceEmulator::ClearReply(const std::string& command) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->replies_.erase(command);
}
void DeviceEmulator::SetSilentFor(const std::string& command, int n) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // Zero or less removes the rule.
    if (n <= 0)
        impl_->silentFor_.erase(command);
    else
        impl_->silentFor_[command] = n;
}
void DeviceEmulator::SetSilentFrom(const std::string& command) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // An empty command switches the rule off.
    impl_->silentFrom_ = command;
}
void DeviceEmulator::SetHangUpAt(const std::string& command) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->hangUpAt_ = command;
}
void DeviceEmulator::ClearFaults() {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // The log and the device states stay as they are.
    impl_->faults_ = Faults{};
    impl_->replies_.clear();
    impl_->silentFor_.clear();
    impl_->silentFrom_.clear();
    impl_->hangUpAt_.clear();
}

// Builds a well-formed colon answer for SetReply, e.g. Framed(1, "12", '+') for the value "12"
// from address 1.
std::string DeviceEmulator::Framed(int address, const std::string& text, char prefix) {
    return std::string(1, prefix) + emu::Hex(address, 4) + ":" + text + "OK\r\n";
}

std::vector<DeviceEmulator::FrameRecord> DeviceEmulator::Frames() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    return impl_->log_;
}

std::vector<std::string> DeviceEmulator::Commands() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    std::vector<std::string> out;
    // Frames whose address did not parse appear with an empty command.
    for (const auto& f : impl_->log_)
        if (f.dir == FrameRecord::Dir::In) out.push_back(f.command);
    return out;
}

std::vector<std::string> DeviceEmulator::ReceivedFrames() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    std::vector<std::string> out;
    for (const auto& f : impl_->log_)
        if (f.dir == FrameRecord::Dir::In) out.push_back(f.bytes);
    return out;
}

std::size_t DeviceEmulator::ReceivedCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    return impl_->received_;
}

void DeviceEmulator::ClearLog() {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->log_.clear();
    impl_->received_ = 0;
}

bool DeviceEmulator::WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->mutex_);
    // Counts incoming frames since the last ClearLog, so a count reached earlier returns at once.
    return impl_->logChanged_.wait_for(lock, timeout, [&] { return impl_->received_ >= count; });
}

bool DeviceEmulator::WaitFor(const std::function<bool(const std::vector<FrameRecord>&)>& pred,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->mutex_);
    // The predicate runs with the mutex held; it must not call the public methods, which take the
    // same mutex.
    return impl_->logChanged_.wait_for(lock, timeout, [&] { return pred(impl_->log_); });
}

bool DeviceEmulator::WaitForCommand(const std::string& command,
                                    std::chrono::milliseconds timeout) const {
    return WaitFor(
        [&](const std::vector<FrameRecord>& log) {
            return std::any_of(log.begin(), log.end(), [&](const FrameRecord& f) {
                return f.dir == FrameRecord::Dir::In && f.command == command;
            });
        },
        timeout);
}

void DeviceEmulator::SetObserver(std::function<void(const FrameRecord&)> observer) {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    // The observer runs on the serving thread, for incoming frames and sent answers alike, outside
    // the lock.
    impl_->observer_ = std::move(observer);
}
