// A firmware image for the offered update: the bytes as an image text (a version line, then
// Intel HEX records), its version, the whole-image check that runs before the first boot-loader
// command, and, for an image the check passes, every line-group command the flashing thread
// builds from it (the groups from record 5 on, then records 1 to 4 as record 0000) with the
// answer echo check. An image the check passes must give every command: a record the check let
// through that then fails to convert is a finding, as is a refusal that names no fault.
#include "FuzzSupport.h"

#include "link/ConvertError.h"
#include "link/Hex.h"
#include "update/BootLine.h"
#include "update/FirmwareImage.h"
#include "update/HexImageCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz_hex_image: %s\n", what);
    std::abort();
}

void SendGroup(const std::vector<std::string>& records, int first, int last, const std::string& answer) {
    std::string data;
    for (int k = first; k <= last; ++k) data += RecordData(records.at(static_cast<size_t>(k - 1)));
    try {
        const TBootLine line = BootLineCommand(HexN(static_cast<uint64_t>(first - 1), 4), data);
        Require(line.Command.size() == 1 + 4 + 1 + data.size() + 1 + 2, "a line command of another length");
        GoodEcho(line.Command, true, answer);
        GoodEcho(line.Command, false, answer);
    } catch (const EConvertError&) {
        Require(false, "a record the image check passed does not convert");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TFirmwareImage image = TFirmwareImage::FromBytes(FuzzBytes(data, size));
    image.VersionKnown();
    const QStringList& text = image.Lines();
    std::vector<std::string> lines;
    for (qsizetype k = 1; k < text.size(); ++k) lines.push_back(text.at(k).toLatin1().toStdString());

    const THexImageCheck check = CheckHexImage(lines, 2);
    if (!check.Ok()) {
        Require(check.FaultLine >= 0 && check.FaultLine <= static_cast<int>(lines.size()) + 2,
                "a fault on a line the image does not have");
        return 0;
    }
    Require(check.FaultLine == 0 && !check.DataRecords.empty(), "a passed image without its records");
    const std::string answer = lines.empty() ? std::string() : lines.back();
    const int last = static_cast<int>(check.DataRecords.size());
    for (int i = 5; i <= last; i += 4) SendGroup(check.DataRecords, i, std::min(i + 3, last), answer);
    SendGroup(check.DataRecords, 1, std::min(4, last), answer);
    return 0;
}
