/*
 * Maps a settings page's object name to its page-tree caption by a linear search of kPageCaptions;
 * a name not listed comes back unchanged.
 */
#include "engine/PageCaptions.h"

const std::array<TPageCaption, 7> kPageCaptions{{
    {"formCommon", "Общие"},
    {"formZones", "Параметры шлейфов"},
    {"formPartitions", "Настройки разделов"},
    {"formACPs", "Шлейфы"},
    {"formCodes", "Коды"},
    {"formKbds", "Настройки Торвикс"},
    {"FormHistory", "История"},
}};

QString PageCaption(const QString& page) {
    for (const TPageCaption& c : kPageCaptions)
        if (page == QLatin1String(c.Page)) return QString::fromUtf8(c.Caption);
    return page;
}
