#include "engine/LogMemoWriter.h"

#include "engine/OutArray.h"

void TLogMemoWriter::Write(const std::string& text)
{
    if (!OutArray)
        return;
    // Serial traffic may hold NULs and bytes that are no UTF-8: the length is passed so a NUL
    // does not cut the line short, and invalid bytes become replacement characters.
    OutArray->AddMemo(Memo.data(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), true, true);
}
