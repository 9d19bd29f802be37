#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

// Positions of the names of a list, found by name without regard to letter case in constant
// time. The list keeps the names; the index keeps each name's hash and position and asks the
// list for a name (nameAt(position) -> QStringView) when it compares.
//
// Letter case is folded per UTF-16 unit exactly as the case-insensitive comparison of QString
// folds it, so a name is found exactly when QString::compare(..., Qt::CaseInsensitive) would
// call it equal.
class TNameIndex {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // The position of the name, or npos.
    template <class NameAt>
    size_t Find(QStringView name, const NameAt& nameAt) const {
        if (slots_.empty()) return npos;
        const uint32_t hash = Hash(name);
        for (size_t i = hash & mask(); slots_[i].position != 0; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.hash == hash && SameName(nameAt(s.position - 1), name)) return s.position - 1;
        }
        return npos;
    }

    // The position of the name when the index holds it already; otherwise records the name at
    // `position` and returns npos.
    template <class NameAt>
    size_t FindOrInsert(QStringView name, size_t position, const NameAt& nameAt) {
        if ((count_ + 1) * 2 > slots_.size()) grow(count_ + 1);
        const uint32_t hash = Hash(name);
        size_t i = hash & mask();
        for (; slots_[i].position != 0; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.hash == hash && SameName(nameAt(s.position - 1), name)) return s.position - 1;
        }
        slots_[i] = Slot{hash, static_cast<uint32_t>(position + 1)};
        ++count_;
        return npos;
    }

    // Indexes the first `count` names of the list afresh. Of names that repeat, the first is
    // indexed; the positions of the others are returned in ascending order.
    template <class NameAt>
    std::vector<size_t> Rebuild(size_t count, const NameAt& nameAt) {
        slots_.clear();
        count_ = 0;
        grow(count);
        std::vector<size_t> repeated;
        for (size_t i = 0; i < count; ++i)
            if (FindOrInsert(nameAt(i), i, nameAt) != npos) repeated.push_back(i);
        return repeated;
    }

    // Each UTF-16 unit folded as the case-insensitive comparison folds it; `last` is the unit
    // before it (a low surrogate folds as the code point it completes).
    static char16_t FoldedUnit(char16_t unit, char16_t last);
    static uint32_t Hash(QStringView name);
    static bool SameName(QStringView a, QStringView b);

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t position = 0;  // position + 1; 0 marks an empty slot
    };

    size_t mask() const { return slots_.size() - 1; }
    // Makes room for `count` names, keeping those indexed.
    void grow(size_t count);

    // Open addressing, a power of two long, at most half full. A settings file is read whole
    // only up to 16 MB, so positions fit 32 bits.
    std::vector<Slot> slots_;
    size_t count_ = 0;
};
