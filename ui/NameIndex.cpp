/*
 * Folds case per UTF-16 unit, hashes and compares names with that folding, and resizes the
 * open-addressing table that Find and FindOrInsert probe linearly.
 */
#include "ui/NameIndex.h"

#include <QChar>
#include <QHashFunctions>

char16_t TNameIndex::FoldedUnit(char16_t unit, char16_t last) {
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
    char32_t ucs4 = unit;
    // A low surrogate that follows a high one folds as the whole code point. The low unit of that
    // code point's folded form is returned.
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last)) ucs4 = QChar::surrogateToUcs4(last, unit);
    const char32_t folded = QChar::toCaseFolded(ucs4);
    return QChar::requiresSurrogates(folded) ? QChar::lowSurrogate(folded) : static_cast<char16_t>(folded);
}

uint32_t TNameIndex::Hash(QStringView name) {
    // FNV-1a over the folded units, seeded per process, with a final mix for the low bits.
    uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<uint64_t>(QHashSeed::globalSeed());
    char16_t last = 0;
    for (const QChar c : name) {
        h = (h ^ FoldedUnit(c.unicode(), last)) * 0x100000001b3ULL;
        last = c.unicode();
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

bool TNameIndex::SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    char16_t lastA = 0;
    char16_t lastB = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t ua = a[i].unicode();
        const char16_t ub = b[i].unicode();
        if (FoldedUnit(ua, lastA) != FoldedUnit(ub, lastB)) return false;
        lastA = ua;
        lastB = ub;
    }
    return true;
}

void TNameIndex::grow(size_t count) {
    // The size doubles from 16 until count fills at most half of it; for example, count 9 gives
    // 32. Old slots are put back by linear probing, and position 0 marks an empty slot.
    size_t size = slots_.empty() ? 16 : slots_.size();
    while (count * 2 > size) size *= 2;
    if (size == slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& s : old) {
        if (s.position == 0) continue;
        size_t i = s.hash & mask();
        while (slots_[i].position != 0) i = (i + 1) & mask();
        slots_[i] = s;
    }
}
