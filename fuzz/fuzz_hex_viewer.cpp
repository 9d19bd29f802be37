// The Intel HEX viewer: the bytes as a HEX file read into the viewer's table and checked whole
// for flashing, as the engineering flash finds it; the table keeps its header and at least its
// 9 rows, and every cell can be read. A file the check passes fills the table only with
// hexadecimal bytes, so that the flash can build its line commands from every row it shows.
#include "FuzzSupport.h"

#include "update/FormUpdateInsertion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TformUpdateInsertion* Viewer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzWidgetsApp(argc, argv);
    Viewer = new TformUpdateInsertion();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Viewer->ReadHexFile(FuzzScratchFile(FuzzBytes(data, size)));
    const bool taken = Viewer->ImageFault().isEmpty();
    const int rows = Viewer->RowCount();
    if (rows < TformUpdateInsertion::MinRows) std::abort();
    const auto hexDigit = [](QChar c) { return QStringLiteral("0123456789ABCDEFabcdef").contains(c); };
    for (int row = 0; row < rows; ++row) {
        Viewer->RowLabel(row);
        for (int column = 1; column <= 16; ++column) {
            const QString cell = Viewer->Cell(row, column);
            if (taken && !cell.isEmpty() && (cell.size() != 2 || !hexDigit(cell[0]) || !hexDigit(cell[1]))) std::abort();
        }
    }
    return 0;
}
