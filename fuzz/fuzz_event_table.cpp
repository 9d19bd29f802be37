// The event table: the bytes as "Messages.txt", read as the program reads it at start-up, then
// every lookup with keys and texts taken from the rows themselves and from their parts.
#include "FuzzSupport.h"

#include "engine/MsgFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMsgFile table;
    QString error;
    (void)table.LoadFromFile(FuzzScratchFile(FuzzBytes(data, size)), &error);
    const int rows = table.RowCount();
    for (int row = -1; row <= rows && row < 64; ++row) {
        for (int col = -1; col <= 5; ++col) table.Cell(row, col);
        const QString key = table.Cell(row, 0);
        table.TextOf(key);
        table.ColorOf(key);
        table.Col3Of(key);
        for (const QString& text : {key, key.left(3), key.mid(1, 3), table.Cell(row, 1)}) {
            table.IndexOf(text);
            table.IndexWithoutRestore(text);
        }
    }
    return 0;
}
