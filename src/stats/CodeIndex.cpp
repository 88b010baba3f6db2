#include "stats/CodeIndex.h"

#include <functional>

// The slot that holds the code, or the empty one where it belongs (linear probing; the table
// is never more than half full).
std::size_t CodeIndex::slotOf(std::string_view code, std::uint32_t& tag) const
{
    const std::size_t hash = std::hash<std::string_view>{}(code);
    tag = std::uint32_t(std::uint64_t(hash) >> 32) | 1u;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.number < 0)
            return i;
        if (s.tag == tag && (code.size() <= kHeld ? s.holds(code) : m_codes[std::size_t(s.number)] == code))
            return i;
    }
}

int CodeIndex::find(std::string_view code) const
{
    std::uint32_t tag = 0;
    return m_slots[slotOf(code, tag)].number;
}

int CodeIndex::add(std::string_view code)
{
    std::uint32_t tag = 0;
    Slot& s = m_slots[slotOf(code, tag)];
    if (s.number >= 0)
        return s.number;
    s.tag = tag;
    s.number = int(m_codes.size());
    if (code.size() <= kHeld) {
        s.size = std::uint8_t(code.size());
        std::memcpy(s.held, code.data(), code.size());
    } else {
        s.size = kHeld + 1; // never equal to a held code's length
    }
    m_codes.emplace_back(code);
    if (m_codes.size() * 2 > m_slots.size())
        grow();
    return int(m_codes.size()) - 1;
}

void CodeIndex::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.number < 0)
            continue;
        std::size_t i = std::hash<std::string_view>{}(m_codes[std::size_t(s.number)]) & mask;
        while (m_slots[i].number >= 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}
