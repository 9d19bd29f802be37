/*
 * Builds and checks the boot loader's line commands. Data is cut from HEX record lines, its bytes
 * are combined by XOR into a check byte, and the result is wrapped into a "W" command whose answer
 * echo is then compared.
 */
#include "update/BootLine.h"

#include "link/ConvertError.h"
#include "link/Hex.h"

std::string RecordData(const std::string& line) {
    if (line.size() <= 11) return {};
    return line.substr(9, line.size() - 11);
}

uint8_t BootCheckByte(const std::string& data) {
    if (data.empty()) throw EConvertError("a line group without data");
    int64_t check = 0;
    // Example: data "0A0C" gives 0x0A ^ 0x0C = 0x06.
    for (std::size_t i = 0; i < data.size(); i += 2) check ^= HexFieldToInt(data.substr(i, 2));
    return static_cast<uint8_t>(check);
}

TBootLine BootLineCommand(const std::string& recordNumber, const std::string& data) {
    TBootLine line;
    line.Check = BootCheckByte(data);
    line.Command = "W" + recordNumber + ":" + data + ":" + HexN(line.Check, 2);
    return line;
}

bool GoodEcho(const std::string& command, bool sent, const std::string& answer) {
    if (!sent) return false;
    const std::string trimmed = TrimText(answer);
    // An answer of five characters or fewer gives an empty echo, which fails against any command
    // longer than two characters.
    const std::string echo = trimmed.size() > 5 ? trimmed.substr(5, 3) : std::string();
    const std::string expected = command.size() > 2 ? command.substr(2, 3) : std::string();
    return echo == expected;
}
