/*
 * Drives a serial port on a POSIX tty. Open takes an exclusive lock on the device, starts a thread
 * that waits for the line to fail, then pushes the stored settings onto the port through ApplyDcb,
 * ApplyBuffers and ApplyTimeouts. The settings objects hold their values and call back into their
 * owner, which rebuilds a TPortState from every setting and maps it onto termios; while the port
 * is closed a change is only stored and takes effect at the next Open. Read and Write poll the
 * non-blocking descriptor in a loop until the count is reached or the time-out passes, raise
 * EDeviceError on failure and fire OnRead or OnSend after each chunk. Close stops the event thread
 * before it releases the descriptor.
 */
#include "link/XComm.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "link/LineSpeed.h"
#include "link/MsClock.h"

namespace {

constexpr const char* MsgNotOpened = "Device not opened.";
constexpr const char* MsgAlreadyOpened = "Device is allready opened.";
constexpr const char* MsgDcb = "Unable to update device control block.";
constexpr const char* MsgSendLocked = "Device locked. Cannot perform send operations.";
constexpr const char* MsgReadLocked = "Device locked. Cannot perform read operations.";
constexpr const char* MsgBuffers = "Unable to update IO buffers.";
constexpr const char* MsgTimeouts = "Unable to update Timeouts.";
constexpr const char* MsgRead = "Unable to read from port.";
constexpr const char* MsgWrite = "Unable to write to port.";

// Bounds for the stored queue sizes; SetInputSize and SetOutputSize clamp to them.
constexpr uint16_t MinQueueSize = 128;
constexpr uint16_t MaxQueueSize = 4096;

// Bits of busy_, set only while an OnSend or OnRead handler runs.
constexpr uint8_t BusySend = 1;
constexpr uint8_t BusyRead = 2;

[[noreturn]] void fail(int code, const char* msg) { throw EDeviceError(msg, code); }

[[noreturn]] void failSys(int code, const char* msg, int err) {
    throw EDeviceError::WithSystemError(msg, code, err);
}

// Repeats a call that a signal interrupted; any other failure is returned with errno left from
// that call. decltype keeps the call's own result type (int or ssize_t).
template <typename Call>
auto retryEintr(Call call) {
    decltype(call()) r;
    do {
        r = call();
    } while (r < 0 && errno == EINTR);
    return r;
}

// Speeds that have a termios code; every other speed goes through termios2.
struct TSpeedCode {
    uint32_t Baud;
    speed_t Code;
};
// Searched linearly by findStandardSpeed. Speeds from the TBaudRate table such as 14400, 56000 or
// 128000 are not listed here, so they go through SetAnyLineSpeed.
constexpr TSpeedCode StandardSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const TSpeedCode* findStandardSpeed(uint32_t baud) {
    for (const TSpeedCode& s : StandardSpeeds)
        if (s.Baud == baud) return &s;
    return nullptr;
}

// Sets or clears modem lines. A pseudo-terminal has none and refuses the request; that is
// no failure of the line settings.
bool setModemLines(int fd, int lines, bool on) {
    int r = retryEintr([&] { return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines); });
    return r == 0 || errno == ENOTTY || errno == EINVAL;
}

bool readTermios(int fd, termios& t) {
    // A closed component (fd -1) reads nothing, so the data-control getters fall back to their
    // stored values.
    return fd >= 0 && retryEintr([&] { return tcgetattr(fd, &t); }) == 0;
}

// Bytes waiting in the input (0) or output (1) queue; false with errno on failure.
bool queueBytes(int fd, int which, uint32_t& bytes) {
    int n = 0;
    if (retryEintr([&] { return ioctl(fd, which == 0 ? FIONREAD : TIOCOUTQ, &n); }) != 0)
        return false;
    // A negative count from the kernel is reported as 0.
    bytes = n > 0 ? static_cast<uint32_t>(n) : 0;
    return true;
}

// Clears a Busy bit when the handler returns or throws.
class TBusyScope {
public:
    TBusyScope(uint8_t& busy, uint8_t bit) : busy_(busy), bit_(bit) { busy_ |= bit_; }
    ~TBusyScope() { busy_ &= static_cast<uint8_t>(~bit_); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    uint8_t& busy_;
    uint8_t bit_;
};

}  // namespace

// Linux has no 4-bit characters, no DSR or DTR handshake, no input-threshold XOFF limits, no
// null discarding and no abort on error; those parts of the state have no effect on a tty.
bool TCustomComm::MapPortState(const TPortState& s, bool leaveDtrOpen, termios& t) {
    // cfmakeraw turns off echo, canonical input and output processing; the character-format flags
    // are cleared again below so that only the state's own choices remain.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    switch (s.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    // db4 yields ByteSize 4 in BuildPortState and lands here, so ApplyDcb raises ErrDcb for it.
    default: return false;
    }
    switch (s.Parity) {
    case TParity::paNone: break;
    case TParity::paOdd: t.c_cflag |= PARENB | PARODD; break;
    case TParity::paEven: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case TParity::paMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TParity::paSpace: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // A UART sends 1.5 stop bits for 5-bit characters when asked for two.
    if (s.StopBits != TStopBits::sb1) t.c_cflag |= CSTOPB;
    // One kernel flag covers hardware flow in both directions, so CTS output flow and an RTS
    // handshake both turn on CRTSCTS.
    if (s.OutxCtsFlow || s.RtsControl == TPortState::TLineControl::Handshake) t.c_cflag |= CRTSCTS;
    // HUPCL drops the modem lines at the last close; it is left off under coLeaveDTROpen so that
    // DTR stays up.
    if (!leaveDtrOpen) t.c_cflag |= HUPCL;
    // CLOCAL ignores carrier detect, and CREAD switches the receiver on; without CREAD no bytes
    // arrive.
    t.c_cflag |= CLOCAL | CREAD;

    t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.ParityCheck) t.c_iflag |= INPCK;
    if (s.OutX) t.c_iflag |= IXON;
    if (s.InX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = s.XonChar;
    t.c_cc[VSTOP] = s.XoffChar;
    // Transfers never wait in the kernel: a read returns what is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return true;
}

// Indexed by the enum's position: br9600 is position 6 and gives 9600. brCustom is position 15,
// past the table's 15 entries, and gives 0.
uint32_t BaudRateValue(TBaudRate rate) {
    static constexpr uint32_t table[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const auto index = static_cast<size_t>(rate);
    return index < std::size(table) ? table[index] : 0;
}

// ---- settings objects ----

void TCommDataControl::Assign(const TCommDataControl& other) {
    // All three fields are copied and applied once, even when none changed; the single setters
    // skip the apply when the value is equal.
    dataBits_ = other.dataBits_;
    parity_ = other.parity_;
    stopBits_ = other.stopBits_;
    owner_->ApplyDcb();
}

TDataBits TCommDataControl::DataBits() const {
    termios t{};
    if (!readTermios(owner_->handle_, t)) return dataBits_;
    switch (t.c_cflag & CSIZE) {
    case CS5: return TDataBits::db5;
    case CS6: return TDataBits::db6;
    case CS7: return TDataBits::db7;
    // Any size not matched above, CS8 included, reports db8.
    default: return TDataBits::db8;
    }
}

void TCommDataControl::SetDataBits(TDataBits v) {
    if (v == dataBits_) return;
    dataBits_ = v;
    owner_->ApplyDcb();
}

TParity TCommDataControl::Parity() const {
    termios t{};
    if (!readTermios(owner_->handle_, t)) return parity_;
    if (!(t.c_cflag & PARENB)) return TParity::paNone;
    const bool odd = (t.c_cflag & PARODD) != 0;
    if (t.c_cflag & CMSPAR) return odd ? TParity::paMark : TParity::paSpace;
    return odd ? TParity::paOdd : TParity::paEven;
}

void TCommDataControl::SetParity(TParity v) {
    if (v == parity_) return;
    parity_ = v;
    owner_->ApplyDcb();
}

TStopBits TCommDataControl::StopBits() const {
    termios t{};
    if (!readTermios(owner_->handle_, t)) return stopBits_;
    if (!(t.c_cflag & CSTOPB)) return TStopBits::sb1;
    // 1.5 stop bits are reported only for 5-bit characters with CSTOPB, which mirrors the rule in
    // MapPortState.
    return (t.c_cflag & CSIZE) == CS5 ? TStopBits::sb1p5 : TStopBits::sb2;
}

void TCommDataControl::SetStopBits(TStopBits v) {
    if (v == stopBits_) return;
    stopBits_ = v;
    owner_->ApplyDcb();
}

void TCommBuffers::Assign(const TCommBuffers& other) {
    // The time-outs are copied without touching the port; only a change in either size flushes the
    // queues through ApplyBuffers.
    const bool resized = inputSize_ != other.inputSize_ || outputSize_ != other.outputSize_;
    inputSize_ = other.inputSize_;
    outputSize_ = other.outputSize_;
    inputTimeout_ = other.inputTimeout_;
    outputTimeout_ = other.outputTimeout_;
    if (resized) owner_->ApplyBuffers();
}

// Linux does not size a tty's queues per open, so the stored sizes stand for the port's.
uint16_t TCommBuffers::InputSize() const { return inputSize_; }

void TCommBuffers::SetInputSize(uint16_t v) {
    // 100 becomes 128 and 5000 becomes 4096. The comparison comes after the clamp, so a value that
    // clamps to the stored size causes no flush.
    v = std::clamp(v, MinQueueSize, MaxQueueSize);
    if (v == inputSize_) return;
    inputSize_ = v;
    owner_->ApplyBuffers();
    owner_->ApplyDcb();  // the XON/XOFF thresholds follow the input size
}

uint16_t TCommBuffers::OutputSize() const { return outputSize_; }

void TCommBuffers::SetOutputSize(uint16_t v) {
    v = std::clamp(v, MinQueueSize, MaxQueueSize);
    if (v == outputSize_) return;
    outputSize_ = v;
    owner_->ApplyBuffers();
}

void TCommEventChars::Assign(const TCommEventChars& other) {
    std::copy(std::begin(other.chars_), std::end(other.chars_), std::begin(chars_));
    owner_->ApplyDcb();
}

uint8_t TCommEventChars::Char(int index) const {
    // An index outside 0..4 reads as 0, and SetChar ignores it.
    return index >= 0 && index < 5 ? chars_[index] : 0;
}

void TCommEventChars::SetChar(int index, uint8_t value) {
    if (index < 0 || index >= 5 || chars_[index] == value) return;
    chars_[index] = value;
    owner_->ApplyDcb();
}

void TCommTimeoutsEx::Assign(const TCommTimeoutsEx& other) {
    std::copy(std::begin(other.values_), std::end(other.values_), std::begin(values_));
    // ApplyTimeouts only re-asserts non-blocking mode, so the copied values change no behaviour of
    // the port.
    owner_->ApplyTimeouts();
}

void TCommTimeoutsEx::SetValue(int index, uint32_t v) {
    if (index < 0 || index >= 5 || values_[index] == v) return;
    values_[index] = v;
    owner_->ApplyTimeouts();
}

// ---- component ----

TCustomComm::TCustomComm()
    : buffers_(this), dataControl_(this), eventChars_(this), timeouts_(this) {}

TCustomComm::~TCustomComm() {
    // Set first: until Close joins the event thread, that thread may still call Dispatch, and
    // Dispatch returns at once once this flag is set.
    destroying_ = true;
    if (Opened()) {
        try {
            Close();
        } catch (...) {
            // A destructor does not raise.
        }
    }
}

void TCustomComm::Open() {
    if (Opened()) fail(ErrAlreadyOpened, MsgAlreadyOpened);

    const std::string path = DevicePath(deviceName_);
    // O_NONBLOCK keeps open from waiting for carrier and makes each read and write return at once;
    // O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int fd =
        retryEintr([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    // The lock keeps out every other user of this component, even a privileged one that
    // TIOCEXCL does not bind; it is taken first so that a refused open leaves the holder's
    // exclusive mark alone.
    const bool exclusive = fd >= 0 &&
                           retryEintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
                           ioctl(fd, TIOCEXCL) == 0;
    if (!exclusive) {
        // errno is saved before close can change it; it holds the error of whichever step failed:
        // open, flock or TIOCEXCL.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        EDeviceError error("Cannot open device " + deviceName_, ErrOpen);
        error.SystemErrno = err;
        throw error;
    }

    // handle_ is set before the Apply calls, because each one returns early while Opened() is
    // false.
    handle_ = fd;
    startEventThread();
    ApplyDcb();
    ApplyBuffers();
    ApplyTimeouts();
}

std::string TCustomComm::DevicePath(const std::string& deviceName) {
    // "ttyS1" opens /dev/ttyS1; "./pty0" is used as given.
    return deviceName.find('/') != std::string::npos ? deviceName : "/dev/" + deviceName;
}

void TCustomComm::Close() {
    if (!Opened()) fail(ErrNotOpened, MsgNotOpened);
    // The thread polls handle_, so it is stopped before the descriptor is closed.
    stopEventThread();
    closeHandle();
    bytesRead_ = 0;
    bytesWritten_ = 0;
}

void TCustomComm::closeHandle() {
    // Output that never left (a write that timed out against a stopped line) is dropped, so
    // that close does not wait for it; the exclusive mark is lifted for the next opener.
    tcflush(handle_, TCOFLUSH);
    ioctl(handle_, TIOCNXCL);
    ::close(handle_);
    handle_ = -1;
}

uint32_t TCustomComm::InQueue(int which) const {
    if (!Opened()) fail(ErrNotOpened, MsgNotOpened);
    uint32_t bytes = 0;
    // A port that has failed reports nothing waiting; the transfer itself reports the error.
    return queueBytes(handle_, which, bytes) ? bytes : 0;
}

uint32_t TCustomComm::Write(const void* buffer, uint32_t count, uint32_t timeoutMs) {
    if (!Opened()) fail(ErrNotOpened, MsgNotOpened);
    // BusySend is set while OnSend runs, so a Write called from inside that handler raises
    // ErrSendLocked.
    if (GetLockState() & BusySend) fail(ErrSendLocked, MsgSendLocked);
    if (count == 0) return 0;

    const auto* data = static_cast<const uint8_t*>(buffer);
    uint32_t written = 0;
    const uint32_t start = MsClock();
    while (written < count) {
        // Room is the stored output size less what the kernel still holds: with 2048 stored and
        // 300 queued, a chunk is at most 1748 bytes. InQueue reports 0 when its query fails, so
        // the write is still tried and raises its own error.
        const int64_t free = int64_t(buffers_.outputSize_) - int64_t(InQueue(1));
        uint32_t moved = 0;
        if (free > 0) {
            const size_t chunk = std::min<size_t>(size_t(free), count - written);
            const ssize_t n = retryEintr([&] { return ::write(handle_, data + written, chunk); });
            // EAGAIN means the kernel queue is full; nothing moves and the loop tries again until
            // the time-out.
            if (n < 0 && errno != EAGAIN) failSys(ErrWrite, MsgWrite, errno);
            if (n > 0) {
                // Return only when the bytes are on the line: the RS-485 direction switch
                // after a write depends on it.
                if (retryEintr([&] { return tcdrain(handle_); }) != 0)
                    failSys(ErrWrite, MsgWrite, errno);
                moved = static_cast<uint32_t>(n);
            }
            // deOutEmpty is dispatched after each pass that had room, whether or not bytes moved.
            // The default monitor set includes it.
            Dispatch(TDeviceEvents{TDeviceEvent::deOutEmpty});
        }
        // The time-out runs from the start of the call and is checked only after a pass that moved
        // nothing, so a call that keeps moving bytes is not cut short. An idle port makes the loop
        // spin until more than timeoutMs has passed.
        if (moved > 0) {
            bytesWritten_ += moved;
            written += moved;
            // The busy bit covers only the handler's call, and the scope clears it even when the
            // handler throws.
            TBusyScope busy(busy_, BusySend);
            if (OnSend) OnSend(this);
        } else if (MsElapsed(start, MsClock()) > timeoutMs) {
            break;
        }
    }
    return written;
}

uint32_t TCustomComm::Read(void* buffer, uint32_t count, uint32_t timeoutMs) {
    if (!Opened()) fail(ErrNotOpened, MsgNotOpened);
    if (GetLockState() & BusyRead) fail(ErrReadLocked, MsgReadLocked);
    if (count == 0) return 0;

    auto* data = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    const uint32_t start = MsClock();
    while (done < count) {
        uint32_t avail = 0;
        // Only the bytes the kernel reports as waiting are read, so an empty queue makes no read
        // call. Unlike Write, a failed count query raises ErrRead here.
        if (!queueBytes(handle_, 0, avail)) failSys(ErrRead, MsgRead, errno);
        uint32_t moved = 0;
        if (avail > 0) {
            const size_t chunk = std::min(avail, count - done);
            const ssize_t n = retryEintr([&] { return ::read(handle_, data + done, chunk); });
            if (n < 0 && errno != EAGAIN) failSys(ErrRead, MsgRead, errno);
            if (n > 0) moved = static_cast<uint32_t>(n);
        }
        if (moved > 0) {
            bytesRead_ += moved;
            done += moved;
            TBusyScope busy(busy_, BusyRead);
            if (OnRead) OnRead(this);
        } else if (MsElapsed(start, MsClock()) > timeoutMs) {
            break;
        }
    }
    return done;
}

bool TCustomComm::WriteString(const std::string& s) {
    const auto count = static_cast<uint32_t>(s.size());
    // True only when every byte went out within the buffers' output time-out.
    return Write(s.data(), count, buffers_.outputTimeout_) == count;
}

bool TCustomComm::ReadString(std::string& s) {
    // Sized to what is waiting now, so bytes that arrive later are not waited for. With nothing
    // waiting the count is 0, Read returns 0 at once and the result is false.
    s.assign(InQueue(0), '\0');
    const uint32_t n = Read(s.data(), static_cast<uint32_t>(s.size()), buffers_.inputTimeout_);
    s.resize(n);
    return n > 0;
}

int TCustomComm::GetLockState() const {
    // No other component is ever attached, so the lock is this component's own.
    return Opened() ? busy_ : 3;
}

bool TCustomComm::SetRts(bool on) {
    if (!Opened()) fail(ErrNotOpened, MsgNotOpened);
    int lines = TIOCM_RTS;
    // Unlike the modem-line step in ApplyDcb, a refused request returns false here instead of
    // counting as success.
    return retryEintr([&] { return ioctl(handle_, on ? TIOCMBIS : TIOCMBIC, &lines); }) == 0;
}

// ---- settings to port state ----

TPortState TCustomComm::BuildPortState() const {
    using Line = TPortState::TLineControl;
    TPortState s;
    s.Baud = baudValue_;
    s.Binary = true;
    // db4..db8 sit at positions 0..4, so ByteSize runs from 4 to 8; db7 gives 7.
    s.ByteSize = static_cast<uint8_t>(4 + static_cast<int>(dataControl_.dataBits_));
    s.Parity = dataControl_.parity_;
    s.StopBits = dataControl_.stopBits_;
    s.ParityCheck = options_.Has(TCommOption::coParityCheck);
    s.OutxCtsFlow = rtsSettings_.Has(TRTSSetting::fsCTSOut);
    s.OutxDsrFlow = dtrSettings_.Has(TDTRSetting::fsDSROut);

    // DTR: Enable is tested last and so beats Handshake, and coLeaveDTROpen forces Enable. RTS:
    // Handshake is tested last and beats Enable.
    s.DtrControl = Line::Disable;
    if (dtrSettings_.Has(TDTRSetting::fsDTRHandshake)) s.DtrControl = Line::Handshake;
    if (dtrSettings_.Has(TDTRSetting::fsDTREnabled) || options_.Has(TCommOption::coLeaveDTROpen))
        s.DtrControl = Line::Enable;
    s.RtsControl = Line::Disable;
    if (rtsSettings_.Has(TRTSSetting::fsRTSEnabled)) s.RtsControl = Line::Enable;
    if (rtsSettings_.Has(TRTSSetting::fsRTSHandshake)) s.RtsControl = Line::Handshake;

    s.DsrSensitivity = options_.Has(TCommOption::coDSRSensitivity);
    s.TxContinueOnXoff = options_.Has(TCommOption::coTXContinueOnXOff);
    s.OutX = xonxoffSettings_.Has(TXOnXOffSetting::fsOutX);
    s.InX = xonxoffSettings_.Has(TXOnXOffSetting::fsInX);
    s.ErrorCharOn = options_.Has(TCommOption::coErrorChar);
    s.DiscardNull = options_.Has(TCommOption::coDiscardNull);
    s.AbortOnError = options_.Has(TCommOption::coAbortOnError);
    // Both limits are a quarter of the input size; 2048 gives 512.
    s.XonLim = static_cast<uint16_t>(buffers_.inputSize_ / 4);
    s.XoffLim = s.XonLim;
    // The five characters in TCommEventChars order: Xon, Xoff, Eof, Error, Event.
    s.XonChar = eventChars_.chars_[0];
    s.XoffChar = eventChars_.chars_[1];
    s.EofChar = eventChars_.chars_[2];
    s.ErrorChar = eventChars_.chars_[3];
    s.EvtChar = eventChars_.chars_[4];
    return s;
}

void TCustomComm::ApplyDcb() {
    if (!Opened()) return;
    const TPortState s = BuildPortState();
    termios t{};
    const bool leaveDtrOpen = options_.Has(TCommOption::coLeaveDTROpen);
    // A zero speed, a failed read of the current settings or a byte size that MapPortState refuses
    // all raise ErrDcb.
    if (s.Baud == 0 || !readTermios(handle_, t) || !MapPortState(s, leaveDtrOpen, t))
        fail(ErrDcb, MsgDcb);

    // A standard speed is set in t and goes out with the same tcsetattr. Any other speed is set
    // through termios2 afterwards; done earlier, it would be overwritten by the old speed code
    // that tcsetattr writes back from t.
    const TSpeedCode* standard = findStandardSpeed(s.Baud);
    if (standard && cfsetspeed(&t, standard->Code) != 0) fail(ErrDcb, MsgDcb);
    if (retryEintr([&] { return tcsetattr(handle_, TCSANOW, &t); }) != 0) fail(ErrDcb, MsgDcb);
    if (!standard && !SetAnyLineSpeed(handle_, s.Baud)) fail(ErrDcb, MsgDcb);

    using Line = TPortState::TLineControl;
    // Both lines are tried before the check, so a DTR failure still lets RTS be set. A line under
    // Handshake is not touched here.
    bool linesOk = true;
    if (s.DtrControl != Line::Handshake)
        linesOk = setModemLines(handle_, TIOCM_DTR, s.DtrControl == Line::Enable) && linesOk;
    if (s.RtsControl != Line::Handshake)
        linesOk = setModemLines(handle_, TIOCM_RTS, s.RtsControl == Line::Enable) && linesOk;
    if (!linesOk) fail(ErrDcb, MsgDcb);
}

void TCustomComm::ApplyBuffers() {
    if (!Opened()) return;
    // TCIOFLUSH discards whatever is pending in both queues; the kernel's queue sizes stay as they
    // are.
    if (retryEintr([&] { return tcflush(handle_, TCIOFLUSH); }) != 0) fail(ErrBuffers, MsgBuffers);
}

// A transfer never blocks: the port is non-blocking and reads return at once (VMIN = VTIME
// = 0), which is what the stored per-transfer time-outs describe.
void TCustomComm::ApplyTimeouts() {
    if (!Opened()) return;
    const int flags = fcntl(handle_, F_GETFL);
    if (flags < 0 || fcntl(handle_, F_SETFL, flags | O_NONBLOCK) != 0)
        fail(ErrTimeouts, MsgTimeouts);
}

// ---- setters ----

uint32_t TCustomComm::BaudValue() const {
    uint32_t live = 0;
    // While open, the kernel's output speed in bit/s is returned, so the line's actual speed
    // shows. When closed, or if the read fails, the stored value is returned.
    if (Opened() && ReadLineSpeed(handle_, live)) return live;
    return baudValue_;
}

void TCustomComm::SetBaudRate(TBaudRate v) {
    baudRate_ = v;
    // brCustom keeps the previous speed: going from br9600 to brCustom leaves 9600 until
    // SetBaudValue changes it.
    if (v != TBaudRate::brCustom) baudValue_ = BaudRateValue(v);
    ApplyDcb();
}

void TCustomComm::SetBaudValue(uint32_t v) {
    // Ignored unless the rate is brCustom.
    if (baudRate_ != TBaudRate::brCustom || v == baudValue_) return;
    baudValue_ = v;
    ApplyDcb();
}

void TCustomComm::SetDeviceName(const std::string& v) {
    // Ignored while the port is open; a new name applies at the next Open.
    if (!Opened()) deviceName_ = v;
}

void TCustomComm::SetDTRSettings(TDTRSettings v) {
    // Only fcCustom accepts single line settings; under a preset the change is dropped.
    if (flowControl_ != TFlowControl::fcCustom) return;
    // DTR is either on or a handshake line: of the two asked together, the new one wins.
    if (v.Has(TDTRSetting::fsDTREnabled) && v.Has(TDTRSetting::fsDTRHandshake)) {
        // Stored {fsDTREnabled} with new {fsDTREnabled, fsDTRHandshake}: Enabled was already set,
        // so the handshake, the newly asked value, is kept.
        if (dtrSettings_.Has(TDTRSetting::fsDTREnabled))
            v.Exclude(TDTRSetting::fsDTREnabled);
        else
            v.Exclude(TDTRSetting::fsDTRHandshake);
    }
    if (v == dtrSettings_) return;
    dtrSettings_ = v;
    ApplyDcb();
}

void TCustomComm::SetRTSSettings(TRTSSettings v) {
    if (flowControl_ != TFlowControl::fcCustom || v == rtsSettings_) return;
    rtsSettings_ = v;
    ApplyDcb();
}

void TCustomComm::SetXOnXOffSettings(TXOnXOffSettings v) {
    if (flowControl_ != TFlowControl::fcCustom || v == xonxoffSettings_) return;
    xonxoffSettings_ = v;
    ApplyDcb();
}

void TCustomComm::SetFlowControl(TFlowControl v) {
    flowControl_ = v;
    // A preset overwrites all three line-setting sets; switching to fcCustom keeps whatever they
    // held.
    if (v != TFlowControl::fcCustom) applyFlowPreset();
    ApplyDcb();
}

void TCustomComm::SetOptions(TCommOptions v) {
    if (Opened()) {
        // DTR's behaviour at close is fixed while the port is open.
        if (options_.Has(TCommOption::coLeaveDTROpen))
            v.Include(TCommOption::coLeaveDTROpen);
        else
            v.Exclude(TCommOption::coLeaveDTROpen);
    }
    if (v == options_) return;
    options_ = v;
    // While closed, the preset is applied again so that coLeaveDTROpen's DTR override follows the
    // new options. While open, that option is pinned above and the sets stay as they are.
    if (!Opened() && flowControl_ != TFlowControl::fcCustom) applyFlowPreset();
    ApplyDcb();
}

void TCustomComm::applyFlowPreset() {
    switch (flowControl_) {
    case TFlowControl::fcNone:
        rtsSettings_ = {};
        dtrSettings_ = {};
        xonxoffSettings_ = {};
        break;
    case TFlowControl::fcRtsCts:
        rtsSettings_ = {TRTSSetting::fsCTSOut, TRTSSetting::fsRTSHandshake};
        dtrSettings_ = {TDTRSetting::fsDTREnabled};
        xonxoffSettings_ = {};
        break;
    case TFlowControl::fcDtrDsr:
        rtsSettings_ = {TRTSSetting::fsRTSEnabled};
        dtrSettings_ = {TDTRSetting::fsDSROut, TDTRSetting::fsDTREnabled};
        xonxoffSettings_ = {};
        break;
    case TFlowControl::fcSoftware:
        rtsSettings_ = {};
        dtrSettings_ = {TDTRSetting::fsDTREnabled};
        xonxoffSettings_ = {TXOnXOffSetting::fsInX, TXOnXOffSetting::fsOutX};
        break;
    case TFlowControl::fcCustom:
        return;
    }
    // coLeaveDTROpen keeps DTR up under any preset; fcNone then ends with {fsDTREnabled}.
    if (options_.Has(TCommOption::coLeaveDTROpen)) {
        dtrSettings_.Include(TDTRSetting::fsDTREnabled);
        dtrSettings_.Exclude(TDTRSetting::fsDTRHandshake);
    }
}

// ---- events ----

void TCustomComm::Dispatch(TDeviceEvents events) {
    if (!Opened() || destroying_) return;
    // deChar or deFlag passes the current input count to OnData. In this file the event thread
    // sends only deError and Write only deOutEmpty.
    if ((events.Has(TDeviceEvent::deChar) || events.Has(TDeviceEvent::deFlag)) && OnData)
        OnData(this, InQueue(0));
    // OnCommEvent gets only the monitored events. The default set has no deError, so a line
    // failure reaches it only once deError is added.
    const TDeviceEvents monitored = events & monitorEvents_;
    if (OnCommEvent && !monitored.Empty()) OnCommEvent(this, monitored);
}

void TCustomComm::startEventThread() {
    stopEventFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopEventFd_ < 0) return;  // the port works without it; nothing is bound to its events
    try {
        eventThread_ = std::thread([this] { eventLoop(); });
    } catch (const std::system_error&) {
        ::close(stopEventFd_);
        stopEventFd_ = -1;
    }
}

void TCustomComm::stopEventThread() {
    if (eventThread_.joinable()) {
        const uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which wakes the poll in eventLoop so that join can
        // return.
        retryEintr([&] { return ::write(stopEventFd_, &one, sizeof one); });
        eventThread_.join();
    }
    if (stopEventFd_ >= 0) ::close(stopEventFd_);
    stopEventFd_ = -1;
}

// Waits for the stop signal and for the line to fail. Data and modem-line changes are not
// watched: nothing in the program binds them, and an idle port then costs no CPU.
void TCustomComm::eventLoop() {
    // handle_ is watched with no requested events; poll still reports POLLERR, POLLHUP and
    // POLLNVAL for it.
    pollfd fds[2] = {{stopEventFd_, POLLIN, 0}, {handle_, 0, 0}};
    nfds_t watched = 2;
    for (;;) {
        if (poll(fds, watched, -1) < 0) {
            if (errno == EINTR) continue;
            // Any poll failure other than EINTR ends the thread.
            return;
        }
        // The stop signal is checked before the line, so a stop is honoured even when both are
        // ready.
        if (fds[0].revents != 0) return;
        if (watched == 2 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            // A failed line stays failed: report it once and stop watching it.
            watched = 1;
            const TDeviceEvents events{TDeviceEvent::deError};
            // With no handler bound, the failure still counts as reported (watched is already 1),
            // but nothing is dispatched.
            if (!OnData && !OnCommEvent) continue;
            // With Synchronize on and a runner installed, the dispatch runs on the user-interface
            // thread while this thread waits. Otherwise the handlers run on the event thread.
            if (synchronize_ && syncRunner_)
                syncRunner_([this, events] { Dispatch(events); });
            else
                Dispatch(events);
        }
    }
}
