#include "engine/LogMemoWriter.h"

#include "engine/DeviceText.h"
#include "engine/OutArray.h"

void TLogMemoWriter::Write(const std::string& text)
{
    if (!OutArray)
        return;
    // The line carries the bytes that went down the line; the saved log file is Windows-1251
    // too, so a saved log gives the same bytes back.
    OutArray->AddMemo(Memo.data(), DeviceText(text), true, true);
}
