/*
 * Builds the settings pages in the order of the kPageCaptions table. For each entry, CreatePage
 * picks the page class by name, and the table's caption becomes the title only when the page set
 * none itself. The page's name index is built before the page joins the list, and each page is
 * created with the given pane as its parent.
 */
#include "pages/PageFactory.h"

#include "engine/PageCaptions.h"

#include "pages/FormACPs.h"
#include "pages/FormCommon.h"
#include "pages/FormCodes.h"
#include "pages/FormHistory.h"
#include "pages/FormKbds.h"
#include "pages/FormPartitions.h"
#include "pages/FormZones.h"
#include "ui/FormIncl.h"

namespace {

// The page object for a page name, one line per page that has a class of its own; the others
// are plain pages.
TformIncl* CreatePage(const QString& name, QWidget* pane) {
    if (name == QLatin1String("formCommon")) return new TformCommon(pane);
    if (name == QLatin1String("formZones")) return new TformZones(pane);
    if (name == QLatin1String("formPartitions")) return new TformPartitions(pane);
    if (name == QLatin1String("formCodes")) return new TformCodes(pane);
    if (name == QLatin1String("formACPs")) return new TformACPs(pane);
    if (name == QLatin1String("formKbds")) return new TformKbds(pane);
    // Names are compared exactly, so "FormHistory" matches only with its capital F.
    if (name == QLatin1String("FormHistory")) return new TFormHistory(pane);
    return new TformIncl(name, pane);
}

} // namespace

QList<TformIncl*> CreateSettingsPages(QWidget* pane) {
    QList<TformIncl*> pages;
    for (const TPageCaption& p : kPageCaptions) {
        TformIncl* page = CreatePage(QString::fromUtf8(p.Page), pane);
        if (page->windowTitle().isEmpty()) page->setWindowTitle(QString::fromUtf8(p.Caption));
        page->BuildNameIndex();
        pages.append(page);
    }
    return pages;
}
