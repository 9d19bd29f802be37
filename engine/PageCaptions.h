#pragma once

#include <QString>

#include <array>

// The settings pages by object name, in their order, with the caption the page tree gives each.
struct TPageCaption {
    const char* Page;
    const char* Caption;
};
extern const std::array<TPageCaption, 7> kPageCaptions;

// The caption of a page by its object name; the name itself for a page not listed.
QString PageCaption(const QString& page);
