#pragma once

#include <QList>

class QWidget;
class TformIncl;

// Creates the seven settings pages in their order: formCommon, formZones, formPartitions,
// formACPs, formCodes, formKbds, FormHistory.
QList<TformIncl*> CreateSettingsPages(QWidget* pane);
