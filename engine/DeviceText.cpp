/*
 * Decodes device bytes as Windows-1251 text through a Qt string decoder.
 */
#include "engine/DeviceText.h"

#include <QStringDecoder>

QString DeviceText(std::string_view bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
