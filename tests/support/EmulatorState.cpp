#include "support/EmulatorState.h"

#include "support/EmulatorText.h"

std::vector<std::uint8_t> BootState::Image() const {
    std::vector<std::uint8_t> image;
    for (const auto& [record, data] : groups) {
        const std::size_t base = static_cast<std::size_t>(record) * 16;
        const std::size_t count = (data.size() + 1) / 2;
        if (image.size() < base + count) image.resize(base + count, 0xFF);
        for (std::size_t k = 0; k < count; ++k) {
            long byte = 0;
            emu::ParseHex(data.substr(k * 2, 2), byte);
            image[base + k] = static_cast<std::uint8_t>(byte);
        }
    }
    return image;
}

std::string EmptyHistoryRecord() {
    return "FFFFFFFF FFFFFFFF F " + std::string(16, 'F');
}

std::string MakeHistoryRecord(const std::string& contactId, bool sent, const std::string& date,
                              const std::string& time) {
    return date + " " + time + " " + (sent ? "0" : "1") + " " + contactId;
}

std::string MakeContactId(const std::string& account, char qualifier, const std::string& code,
                          const std::string& partition, const std::string& zone) {
    std::string msg = account + "18" + qualifier + code + partition + zone;
    int sum = 0;
    for (char c : msg) {
        const int d = emu::HexDigit(c);
        sum += (d <= 0) ? 10 : d;  // a '0' counts as ten
    }
    const int check = 15 - (sum % 15);
    return msg + emu::Hex(check, 1);
}
