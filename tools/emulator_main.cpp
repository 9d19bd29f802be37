// torvix-emulator: a Torvix panel, an RS-485 interface module, or a panel behind a module on a
// pseudo-terminal, for trying the configuration tool without hardware. Prints the port path to
// type into the tool's connection dialog and logs every frame until Ctrl-C.

#include "support/DeviceEmulator.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace {

// Prints the help text to standard error. It runs for any argument the loop does not recognise,
// including an option whose value is missing or does not parse.
void Usage(const char* program) {
    std::cerr << "usage: " << program
              << " [--panel|--module|--via-module] [--object N] [--rs485 N] [--key KEY]\n"
                 "       [--module-key KEY] [--version TEXT] [--boot]\n"
                 "  --panel       a Torvix panel reached directly (default)\n"
                 "  --module      the RS-485 interface module\n"
                 "  --via-module  a Torvix panel behind the module (pass-through)\n"
                 "  --object N    the panel's object number, hexadecimal (default 1)\n"
                 "  --rs485 N     the module's RS-485 number, hexadecimal (default A)\n"
                 "  --key KEY     the panel's master key (default 9471)\n"
                 "  --module-key  the module's master key (default 9471)\n"
                 "  --version T   the version text of the main device, e.g. \"VER Torvix 000.041\"\n"
                 "  --boot        start in the boot loader\n";
}

// Control characters and bytes above 0x7E as escapes, so the log stays one line per frame.
std::string Printable(const std::string& bytes) {
    // Each byte is kept or escaped on its own. For example, the bytes O, K, CR, LF print as
    // OK\r\n, and the byte 0x1B prints as \x1B.
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes the whole text as hexadecimal in the range 0 to FFFF: "1A" gives 26. "1G" fails because
// parsing stops at G, and an empty text fails because nothing is read. On failure, out keeps its
// previous value.
bool ParseHexArg(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 16);
    if (end == text || *end != '\0' || v < 0 || v > 0xFFFF) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using Kind = DeviceEmulator::Kind;
    Kind kind = Kind::Panel;
    int object = 1;
    int rs485 = 0x0A;
    std::string key = "9471";
    std::string moduleKey = "9471";
    std::string version;
    bool boot = false;

    // An option that takes a value consumes the next argument through ++i. If that value is absent
    // or not valid hex, the option falls through to the final branch, which prints the usage and
    // exits.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--panel") {
            kind = Kind::Panel;
        } else if (arg == "--module") {
            kind = Kind::Module;
        } else if (arg == "--via-module") {
            kind = Kind::PanelBehindModule;
        } else if (arg == "--object" && hasValue && ParseHexArg(argv[i + 1], object)) {
            ++i;
        } else if (arg == "--rs485" && hasValue && ParseHexArg(argv[i + 1], rs485)) {
            ++i;
        } else if (arg == "--key" && hasValue) {
            key = argv[++i];
        } else if (arg == "--module-key" && hasValue) {
            moduleKey = argv[++i];
        } else if (arg == "--version" && hasValue) {
            version = argv[++i];
        } else if (arg == "--boot") {
            boot = true;
        } else {
            Usage(argv[0]);
            // --help and -h reach this branch as unknown options, so the usage is shown for them
            // too. Only these two exit with 0; every other case exits with 2.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Both keys are passed whatever the kind, so the defaults apply to the device that is not
    // emulated as well.
    DeviceEmulator emulator(kind, object, rs485, key, moduleKey);
    // An empty --version keeps the emulator's own version text. The module kind sets the module's
    // text; the panel and via-module kinds set the panel's text.
    if (!version.empty()) {
        if (kind == Kind::Module)
            emulator.UpdateModule([&](ModuleState& m) { m.versionText = version; });
        else
            emulator.UpdatePanel([&](PanelState& p) { p.versionText = version; });
    }
    if (boot) emulator.SetBootLoader(true);

    const auto started = std::chrono::steady_clock::now();
    std::mutex printMutex;
    // The lock covers both the print and the flush, so two frames reported close together cannot
    // interleave on one line.
    emulator.SetObserver([&](const DeviceEmulator::FrameRecord& f) {
        // Time since startup, printed right-aligned in nine columns: 1.5 s shows as "    1.500".
        // Incoming frames are marked "<-" and outgoing frames "->".
        const double seconds =
            std::chrono::duration<double>(f.at - started).count();
        std::lock_guard<std::mutex> lock(printMutex);
        std::printf("%9.3f %s %s\n", seconds,
                    f.dir == DeviceEmulator::FrameRecord::Dir::In ? "<-" : "->",
                    Printable(f.bytes).c_str());
        std::fflush(stdout);
    });

    // Any exception from Start is reported as a failure to open the pseudo-terminal, and the
    // program exits with 1.
    try {
        emulator.Start();
    } catch (const std::exception& e) {
        std::cerr << "cannot open a pseudo-terminal: " << e.what() << "\n";
        return 1;
    }

    const char* what = kind == Kind::Panel    ? "Torvix panel"
                       : kind == Kind::Module ? "RS-485 module"
                                              : "Torvix panel behind the RS-485 module";
    std::printf("%s%s on port: %s\n", what, boot ? " (boot loader)" : "",
                emulator.SlavePath().c_str());
    // The numbers print as four hex digits, so --object 1 shows as 0001.
    if (kind != Kind::Module) std::printf("panel object number: %04X\n", object);
    if (kind != Kind::Panel) std::printf("module RS-485 number: %04X\n", rs485);
    std::printf("Ctrl-C ends.\n");
    std::fflush(stdout);

    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, then stops the emulator before
    // exiting.
    sigwait(&stopSignals, &signal);
    emulator.Stop();
    std::printf("stopped\n");
    return 0;
}
