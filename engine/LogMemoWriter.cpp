#include "engine/LogMemoWriter.h"

#include "engine/OutArray.h"

#include <QStringDecoder>

void TLogMemoWriter::Write(const std::string& text)
{
    if (!OutArray)
        return;
    // The line carries the bytes that went down the line. They are read as Windows-1251, the
    // devices' and the saved log file's character set, so every byte shows as a character
    // (noise and Cyrillic text alike) and a saved log gives the same bytes back. The length is
    // passed so that a NUL does not cut the line short.
    QStringDecoder decoder("windows-1251");
    OutArray->AddMemo(Memo.data(), decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))),
                      true, true);
}
