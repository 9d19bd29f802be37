#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "link/DeviceError.h"

struct termios;

// Serial-port component on a POSIX tty: exclusive open, raw line settings, non-blocking
// transfers with time-outs, the count of waiting bytes, RTS control, and an event thread
// that lives while the port is open. All termios code lives in XComm.cpp.

// A small set of enumeration values, one bit per value.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E v : values) bits_ |= bit(v);
    }
    constexpr bool Has(E v) const { return (bits_ & bit(v)) != 0; }
    constexpr TSet& Include(E v) { bits_ |= bit(v); return *this; }
    constexpr TSet& Exclude(E v) { bits_ &= ~bit(v); return *this; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr TSet operator&(TSet o) const { TSet r; r.bits_ = bits_ & o.bits_; return r; }
    constexpr TSet operator|(TSet o) const { TSet r; r.bits_ = bits_ | o.bits_; return r; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr uint32_t bit(E v) { return uint32_t(1) << static_cast<uint32_t>(v); }
    uint32_t bits_ = 0;
};

enum class TBaudRate {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000, brCustom
};
// Speed in bit/s of a table entry; 0 for brCustom.
uint32_t BaudRateValue(TBaudRate rate);

enum class TDataBits { db4, db5, db6, db7, db8 };
enum class TParity { paNone, paOdd, paEven, paMark, paSpace };
enum class TStopBits { sb1, sb1p5, sb2 };

enum class TDeviceEvent {
    deChar, deFlag, deOutEmpty, deCTS, deDSR, deRLSD, deBreak, deError, deRing,
    dePrintError, deIn80Full, deProv1, deProv2
};
using TDeviceEvents = TSet<TDeviceEvent>;

enum class TCommOption {
    coAbortOnError, coDiscardNull, coDSRSensitivity, coErrorChar, coParityCheck,
    coTXContinueOnXOff, coLeaveDTROpen
};
using TCommOptions = TSet<TCommOption>;

enum class TDTRSetting { fsDSROut, fsDTREnabled, fsDTRHandshake };
using TDTRSettings = TSet<TDTRSetting>;
enum class TRTSSetting { fsCTSOut, fsRTSEnabled, fsRTSHandshake };
using TRTSSettings = TSet<TRTSSetting>;
enum class TXOnXOffSetting { fsInX, fsOutX };
using TXOnXOffSettings = TSet<TXOnXOffSetting>;

enum class TFlowControl { fcNone, fcRtsCts, fcDtrDsr, fcSoftware, fcCustom };

// The line state the settings describe, before it is mapped onto termios. Kept as its own
// value so that the mapping from settings to line state can be checked without a port.
struct TPortState {
    enum class TLineControl { Disable, Enable, Handshake };

    uint32_t Baud = 9600;
    bool Binary = true;
    uint8_t ByteSize = 8;
    TParity Parity = TParity::paNone;
    TStopBits StopBits = TStopBits::sb1;
    bool ParityCheck = false;
    bool OutxCtsFlow = false;
    bool OutxDsrFlow = false;
    TLineControl DtrControl = TLineControl::Disable;
    TLineControl RtsControl = TLineControl::Disable;
    bool DsrSensitivity = false;
    bool TxContinueOnXoff = false;
    bool OutX = false;
    bool InX = false;
    bool ErrorCharOn = false;
    bool DiscardNull = false;
    bool AbortOnError = false;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t XonChar = 17;
    uint8_t XoffChar = 19;
    uint8_t ErrorChar = 0;
    uint8_t EofChar = 0;
    uint8_t EvtChar = 10;

    bool operator==(const TPortState&) const = default;
};

class TCustomComm;

// Data bits, parity and stop bits.
class TCommDataControl {
public:
    explicit TCommDataControl(TCustomComm* owner) : owner_(owner) {}
    void Assign(const TCommDataControl& other);

    TDataBits DataBits() const;
    void SetDataBits(TDataBits v);
    TParity Parity() const;
    void SetParity(TParity v);
    TStopBits StopBits() const;
    void SetStopBits(TStopBits v);

private:
    friend class TCustomComm;
    TCustomComm* owner_;
    TDataBits dataBits_ = TDataBits::db8;
    TParity parity_ = TParity::paNone;
    TStopBits stopBits_ = TStopBits::sb1;
};

// Queue sizes (bytes, clamped to 128..4096) and the string transfer time-outs (ms).
class TCommBuffers {
public:
    explicit TCommBuffers(TCustomComm* owner) : owner_(owner) {}
    void Assign(const TCommBuffers& other);

    uint16_t InputSize() const;
    void SetInputSize(uint16_t v);
    uint16_t OutputSize() const;
    void SetOutputSize(uint16_t v);
    uint16_t InputTimeout() const { return inputTimeout_; }
    void SetInputTimeout(uint16_t v) { inputTimeout_ = v; }
    uint16_t OutputTimeout() const { return outputTimeout_; }
    void SetOutputTimeout(uint16_t v) { outputTimeout_ = v; }

private:
    friend class TCustomComm;
    TCustomComm* owner_;
    uint16_t inputSize_ = 2048;
    uint16_t inputTimeout_ = 500;
    uint16_t outputSize_ = 2048;
    uint16_t outputTimeout_ = 500;
};

// The five special characters, indexed 0..4: Xon, Xoff, Eof, Error, Event.
class TCommEventChars {
public:
    explicit TCommEventChars(TCustomComm* owner) : owner_(owner) {}
    void Assign(const TCommEventChars& other);

    uint8_t Char(int index) const;
    void SetChar(int index, uint8_t value);
    uint8_t XonChar() const { return Char(0); }
    void SetXonChar(uint8_t v) { SetChar(0, v); }
    uint8_t XoffChar() const { return Char(1); }
    void SetXoffChar(uint8_t v) { SetChar(1, v); }
    uint8_t EofChar() const { return Char(2); }
    void SetEofChar(uint8_t v) { SetChar(2, v); }
    uint8_t ErrorChar() const { return Char(3); }
    void SetErrorChar(uint8_t v) { SetChar(3, v); }
    uint8_t EventChar() const { return Char(4); }
    void SetEventChar(uint8_t v) { SetChar(4, v); }

private:
    friend class TCustomComm;
    TCustomComm* owner_;
    uint8_t chars_[5] = {17, 19, 0, 0, 10};
};

// Per-transfer time-outs in ms, indexed 0..4: ReadInterval, ReadMultiplier, ReadConstant,
// WriteMultiplier, WriteConstant. The transfers never block, so these are kept for the
// settings' sake and bound nothing on this platform.
class TCommTimeoutsEx {
public:
    explicit TCommTimeoutsEx(TCustomComm* owner) : owner_(owner) {}
    void Assign(const TCommTimeoutsEx& other);

    uint32_t Value(int index) const { return values_[index]; }
    void SetValue(int index, uint32_t v);
    uint32_t ReadInterval() const { return values_[0]; }
    uint32_t ReadMultiplier() const { return values_[1]; }
    uint32_t ReadConstant() const { return values_[2]; }
    uint32_t WriteMultiplier() const { return values_[3]; }
    uint32_t WriteConstant() const { return values_[4]; }

private:
    TCustomComm* owner_;
    uint32_t values_[5] = {1, 0, 1, 0, 1};
};

class TCustomComm {
public:
    using TCommEvent = std::function<void(TCustomComm* sender, TDeviceEvents events)>;
    using TDataEvent = std::function<void(TCustomComm* sender, uint32_t received)>;
    using TNotifyEvent = std::function<void(TCustomComm* sender)>;
    // Runs a function on the user-interface thread and waits for it (set by the program).
    using TSyncRunner = std::function<void(const std::function<void()>&)>;

    TCustomComm();
    virtual ~TCustomComm();
    TCustomComm(const TCustomComm&) = delete;
    TCustomComm& operator=(const TCustomComm&) = delete;

    // Error codes and messages raised by the component.
    static constexpr int ErrNotOpened = 1;
    static constexpr int ErrAlreadyOpened = 2;
    static constexpr int ErrDcb = 3;
    static constexpr int ErrSendLocked = 4;
    static constexpr int ErrReadLocked = 5;
    static constexpr int ErrBuffers = 6;
    static constexpr int ErrTimeouts = 7;
    static constexpr int ErrRead = 10;
    static constexpr int ErrWrite = 11;
    static constexpr int ErrOpen = 65535;

    void Open();
    void Close();
    bool Opened() const { return handle_ >= 0; }
    // Bytes waiting: 0 the input queue, 1 the output queue.
    uint32_t InQueue(int which) const;
    uint32_t Write(const void* buffer, uint32_t count, uint32_t timeoutMs);
    uint32_t Read(void* buffer, uint32_t count, uint32_t timeoutMs);
    bool WriteString(const std::string& s);
    bool ReadString(std::string& s);
    int GetLockState() const;

    // Raises or drops RTS on the open port. Returns false when the platform refuses the
    // request (a pseudo-terminal has no modem lines); raises code 1 when the port is closed.
    bool SetRts(bool on);
    int Handle() const { return handle_; }

    // The line state that ApplyDcb sets, built from the current settings.
    TPortState BuildPortState() const;
    // Writes a line state onto tty settings, on top of raw mode (speed aside); false for a
    // state the line cannot carry. DTR drops at close unless `leaveDtrOpen`.
    static bool MapPortState(const TPortState& s, bool leaveDtrOpen, termios& t);

    TBaudRate BaudRate() const { return baudRate_; }
    void SetBaudRate(TBaudRate v);
    uint32_t BaudValue() const;
    void SetBaudValue(uint32_t v);
    const std::string& DeviceName() const { return deviceName_; }
    // The device a name opens: a name with a '/' is a path, any other a device under /dev.
    static std::string DevicePath(const std::string& deviceName);
    void SetDeviceName(const std::string& v);
    TDTRSettings DTRSettings() const { return dtrSettings_; }
    void SetDTRSettings(TDTRSettings v);
    TRTSSettings RTSSettings() const { return rtsSettings_; }
    void SetRTSSettings(TRTSSettings v);
    TXOnXOffSettings XOnXOffSettings() const { return xonxoffSettings_; }
    void SetXOnXOffSettings(TXOnXOffSettings v);
    TFlowControl FlowControl() const { return flowControl_; }
    void SetFlowControl(TFlowControl v);
    TCommOptions Options() const { return options_; }
    void SetOptions(TCommOptions v);
    TDeviceEvents MonitorEvents() const { return monitorEvents_; }
    void SetMonitorEvents(TDeviceEvents v) { monitorEvents_ = v; }
    bool Synchronize() const { return synchronize_; }
    void SetSynchronize(bool v) { synchronize_ = v; }
    void SetSyncRunner(TSyncRunner runner) { syncRunner_ = std::move(runner); }

    TCommBuffers& Buffers() { return buffers_; }
    const TCommBuffers& Buffers() const { return buffers_; }
    TCommDataControl& DataControl() { return dataControl_; }
    const TCommDataControl& DataControl() const { return dataControl_; }
    TCommEventChars& EventChars() { return eventChars_; }
    const TCommEventChars& EventChars() const { return eventChars_; }
    TCommTimeoutsEx& Timeouts() { return timeouts_; }
    const TCommTimeoutsEx& Timeouts() const { return timeouts_; }

    TCommEvent OnCommEvent;
    TDataEvent OnData;
    TNotifyEvent OnRead;
    TNotifyEvent OnSend;

    uint32_t BytesRead() const { return bytesRead_; }
    uint32_t BytesWritten() const { return bytesWritten_; }
    bool EventThreadRunning() const { return eventThread_.joinable(); }

    // Re-apply the settings to the open port (no-op while closed).
    void ApplyDcb();
    void ApplyBuffers();
    void ApplyTimeouts();

    // Dispatches a set of line events to the handlers (used by the event thread and Write).
    void Dispatch(TDeviceEvents events);

private:
    friend class TCommDataControl;
    friend class TCommBuffers;
    friend class TCommEventChars;
    friend class TCommTimeoutsEx;

    void applyFlowPreset();
    void startEventThread();
    void stopEventThread();
    void eventLoop();
    void closeHandle();

    int handle_ = -1;
    TBaudRate baudRate_ = TBaudRate::br9600;
    uint32_t baudValue_ = 9600;
    TCommBuffers buffers_;
    TCommDataControl dataControl_;
    std::string deviceName_ = "COM2";
    TDTRSettings dtrSettings_;
    TCommEventChars eventChars_;
    TDeviceEvents monitorEvents_{TDeviceEvent::deChar, TDeviceEvent::deFlag, TDeviceEvent::deOutEmpty};
    TFlowControl flowControl_ = TFlowControl::fcNone;
    TCommOptions options_;
    TRTSSettings rtsSettings_;
    bool synchronize_ = true;
    TSyncRunner syncRunner_;
    TCommTimeoutsEx timeouts_;
    TXOnXOffSettings xonxoffSettings_;

    std::thread eventThread_;
    int stopEventFd_ = -1;
    std::atomic<bool> destroying_{false};
    uint8_t busy_ = 0;
    uint32_t bytesRead_ = 0;
    uint32_t bytesWritten_ = 0;
};

// The serial-port component the port worker uses.
class TXComm : public TCustomComm {};
