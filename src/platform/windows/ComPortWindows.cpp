// Windows backend of TComPort: the communications functions on "\\.\COMn", overlapped, with
// the driver's own timeouts ending every read.
#include "ComPort.h"
#include "windows/Win32Text.h"

#include <windows.h>

namespace odoline {

namespace {

// The device namespace: "\\.\" + "COM12" reaches ports above COM9 too.
constexpr const char* DeviceNamespace = "\\\\.\\";
// Beyond the driver's own timeouts: a driver that never completes a transfer must not hang
// the program.
constexpr DWORD CompletionMarginMs = 5000;

EComPortError::Kind KindOf(DWORD err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return EComPortError::Kind::NotFound;
    case ERROR_ACCESS_DENIED:
        return EComPortError::Kind::Permission;
    // What a pulled USB adapter's driver answers, depending on the driver.
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_OPERATION_ABORTED:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
        return EComPortError::Kind::ResourceGone;
    default:
        return EComPortError::Kind::Other;
    }
}

[[noreturn]] void ThrowPortError(const std::string& port, const char* what, DWORD err)
{
    throw EComPortError(KindOf(err), static_cast<int>(err), port + ": " + what + ": " + Win32ErrorText(err));
}

TOpenFailure OpenFailureOf(DWORD err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return TOpenFailure::NotFound;
    // A port that another program holds is refused with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return TOpenFailure::InUse;
    default:
        return TOpenFailure::Other;
    }
}

bool ApplyLineSettings(HANDLE h, int baud)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;  // raw: no end-of-file character
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;  // no replacement of bad characters
    dcb.fNull = FALSE;       // NUL bytes pass
    dcb.fAbortOnError = FALSE;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
    return SetCommState(h, &dcb) != 0;
}

bool ApplyTimeouts(HANDLE h)
{
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = TComPortSettings::ReadIntervalMs;
    t.ReadTotalTimeoutMultiplier = TComPortSettings::ReadTotalMultiplierMs;
    t.ReadTotalTimeoutConstant = TComPortSettings::ReadTotalConstantMs;
    t.WriteTotalTimeoutMultiplier = TComPortSettings::WriteTotalMultiplierMs;
    t.WriteTotalTimeoutConstant = TComPortSettings::WriteTotalConstantMs;
    return SetCommTimeouts(h, &t) != 0;
}

}  // namespace

struct TComPort::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD readIntervalMs = 0;  // the read timeouts last given to the driver (0: the opening ones)
    DWORD readTotalMs = 0;
    HANDLE readDone = nullptr;  // manual-reset events of the overlapped transfers
    HANDLE writeDone = nullptr;

    // Read timeouts for the next reads: intervalMs after a byte, totalMs after the call. The
    // driver is asked only when they change (a read of one reply's length must keep the whole
    // read's total time).
    void SetReadTimeouts(DWORD intervalMs, DWORD totalMs, const std::string& port)
    {
        if (intervalMs == readIntervalMs && totalMs == readTotalMs)
            return;
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = intervalMs;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = totalMs;
        t.WriteTotalTimeoutMultiplier = TComPortSettings::WriteTotalMultiplierMs;
        t.WriteTotalTimeoutConstant = TComPortSettings::WriteTotalConstantMs;
        if (!SetCommTimeouts(handle, &t))
            ThrowPortError(port, "SetCommTimeouts", GetLastError());
        readIntervalMs = intervalMs;
        readTotalMs = totalMs;
    }

    // Issues one overlapped transfer and waits for it. Returns the byte count; throws on a
    // failure to issue or to complete.
    DWORD Transfer(bool read, void* data, DWORD size, DWORD boundMs, const std::string& port)
    {
        OVERLAPPED ov{};
        ov.hEvent = read ? readDone : writeDone;
        ResetEvent(ov.hEvent);
        const BOOL started =
            read ? ReadFile(handle, data, size, nullptr, &ov) : WriteFile(handle, data, size, nullptr, &ov);
        const char* what = read ? "ReadStr" : "WriteStr";
        if (!started && GetLastError() != ERROR_IO_PENDING)
            ThrowPortError(port, what, GetLastError());
        if (WaitForSingleObject(ov.hEvent, boundMs) != WAIT_OBJECT_0)
            CancelIoEx(handle, &ov);  // then GetOverlappedResult hands back what arrived
        DWORD done = 0;
        if (!GetOverlappedResult(handle, &ov, &done, TRUE)) {
            const DWORD err = GetLastError();
            // A transfer that the port's timeouts ended is complete with what it moved; Wine
            // reports that as a timeout error, the system's drivers as success.
            const bool timedOut = err == ERROR_SEM_TIMEOUT || err == ERROR_TIMEOUT || err == WAIT_TIMEOUT;
            if (!timedOut && (err != ERROR_OPERATION_ABORTED || done == 0))
                ThrowPortError(port, what, err);
        }
        return done;
    }
};

TComPort::TComPort(std::string /*portDir: the device namespace on Windows*/)
    : impl_(std::make_unique<Impl>()), portDir_(DeviceNamespace)
{
}

TComPort::~TComPort() { Close(); }

bool TComPort::Connected() const noexcept { return impl_->handle != INVALID_HANDLE_VALUE; }

void TComPort::SetBaudRate(int baud)
{
    baudRate_ = baud;
    if (Connected())
        ApplyLineSettings(impl_->handle, baudRate_);
}

void TComPort::Open() noexcept
{
    if (Connected())
        return;
    lastOpenError_.clear();
    lastOpenFailure_ = TOpenFailure::None;
    // A name with a separator would reach another device than a port.
    if (port_.empty() || port_.find_first_of("\\/:") != std::string::npos) {
        lastOpenError_ = "invalid port name";
        lastOpenFailure_ = TOpenFailure::NotFound;
        return;
    }
    const std::wstring path = Widen(DevicePath());
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        lastOpenError_ = Win32ErrorText(err);
        lastOpenFailure_ = OpenFailureOf(err);
        return;
    }
    auto fail = [&](const char* what) {
        const DWORD err = GetLastError();
        lastOpenError_ = std::string(what) + ": " + Win32ErrorText(err);
        lastOpenFailure_ = OpenFailureOf(err);
        CloseHandle(h);
    };
    if (GetFileType(h) != FILE_TYPE_CHAR) {
        SetLastError(ERROR_BAD_DEVICE);
        return fail("not a serial device");
    }
    if (!SetupComm(h, TComPortSettings::InputBufferSize, TComPortSettings::OutputBufferSize))
        return fail("SetupComm");
    if (!ApplyLineSettings(h, baudRate_))
        return fail("SetCommState");
    if (!ApplyTimeouts(h))
        return fail("SetCommTimeouts");
    if (!PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT))
        return fail("PurgeComm");
    HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!readDone || !writeDone) {
        if (readDone)
            CloseHandle(readDone);
        if (writeDone)
            CloseHandle(writeDone);
        return fail("CreateEvent");
    }
    impl_->handle = h;
    impl_->readIntervalMs = impl_->readTotalMs = 0;
    impl_->readDone = readDone;
    impl_->writeDone = writeDone;
}

void TComPort::Close() noexcept
{
    if (!Connected())
        return;
    HANDLE h = impl_->handle;
    impl_->handle = INVALID_HANDLE_VALUE;
    // Nothing is outstanding between calls (one thread, every transfer waited for); the
    // purge cancels what a driver might still hold.
    PurgeComm(h, PURGE_RXABORT | PURGE_TXABORT | PURGE_RXCLEAR | PURGE_TXCLEAR);
    CloseHandle(h);
    CloseHandle(impl_->readDone);
    CloseHandle(impl_->writeDone);
    impl_->readDone = impl_->writeDone = nullptr;
}

void TComPort::ClearBuffer(bool input, bool output)
{
    if (!Connected() || (!input && !output))
        return;
    // Only bytes still queued for sending are discarded. Where the port is a pseudo-terminal
    // (Wine), a transmit purge also drops a request already handed over but not yet read by
    // the other side; the queue count tells whether anything is waiting at all.
    if (output) {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(impl_->handle, &errors, &stat))
            ThrowPortError(port_, "ClearBuffer", GetLastError());
        output = stat.cbOutQue > 0;
    }
    const DWORD flags = (input ? PURGE_RXCLEAR : 0u) | (output ? PURGE_TXCLEAR : 0u);
    if (flags != 0 && !PurgeComm(impl_->handle, flags))
        ThrowPortError(port_, "ClearBuffer", GetLastError());
}

void TComPort::WriteStr(const Bytes& data)
{
    if (!Connected())
        ThrowPortError(port_, "WriteStr", ERROR_INVALID_HANDLE);
    if (data.empty())
        return;
    const DWORD size = static_cast<DWORD>(data.size());
    const DWORD bound = TComPortSettings::WriteTotalConstantMs +
                        TComPortSettings::WriteTotalMultiplierMs * size + CompletionMarginMs;
    // The count written is not the caller's concern: the write timeouts may end it short.
    impl_->Transfer(false, const_cast<std::uint8_t*>(data.data()), size, bound, port_);
}

Bytes TComPort::ReadStr(std::size_t count, const TReadEnd& end)
{
    Bytes out;
    if (!Connected() || count == 0)
        return out;
    const DWORD totalMs = TComPortSettings::ReadTotalConstantMs +
                          TComPortSettings::ReadTotalMultiplierMs * static_cast<DWORD>(count);
    const bool early = end.complete && end.frameLength > 0 && end.frameLength < count;
    if (!early) {
        impl_->SetReadTimeouts(TComPortSettings::ReadIntervalMs, totalMs, port_);
        out.resize(count);
        out.resize(impl_->Transfer(true, out.data(), static_cast<DWORD>(count), totalMs + CompletionMarginMs,
                                   port_));
        return out;
    }
    // First a read of one reply's length, under the total time of the whole read: the driver
    // ends it when the reply is in, at the gap or at the total time.
    const ULONGLONG deadline = GetTickCount64() + totalMs;
    impl_->SetReadTimeouts(TComPortSettings::ReadIntervalMs, totalMs, port_);
    out.resize(end.frameLength);
    out.resize(impl_->Transfer(true, out.data(), static_cast<DWORD>(end.frameLength),
                               totalMs + CompletionMarginMs, port_));
    if (out.size() < end.frameLength || end.complete(out))
        return out;  // ended by the gap or the time, as a whole read would have; or complete
    // Not a reply by itself (noise before it, a wrong checksum): read on until a gap as the
    // whole read would have. Each read waits one gap's time; one that brings nothing is the gap.
    impl_->SetReadTimeouts(TComPortSettings::ReadIntervalMs, TComPortSettings::ReadIntervalMs, port_);
    while (out.size() < count && GetTickCount64() < deadline) {
        const std::size_t have = out.size();
        out.resize(count);
        const DWORD got = impl_->Transfer(true, out.data() + have, static_cast<DWORD>(count - have),
                                          TComPortSettings::ReadIntervalMs + CompletionMarginMs, port_);
        out.resize(have + got);
        if (got == 0)
            break;
    }
    return out;
}

}  // namespace odoline
