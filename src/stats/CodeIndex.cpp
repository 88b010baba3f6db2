#include "stats/CodeIndex.h"

#include <functional>

namespace {

std::size_t hashOf(std::string_view code)
{
    return std::hash<std::string_view>{}(code);
}

std::uint8_t markOf(std::size_t hash)
{
    return std::uint8_t(0x80 | (std::uint64_t(hash) >> 57));
}

} // namespace

bool CodeIndex::holds(const Slot& slot, std::string_view code) const
{
    if (code.size() > kHeld)
        return m_codes[std::size_t(slot.number)] == code;
    return slot.size == code.size() && std::memcmp(slot.held, code.data(), code.size()) == 0;
}

// The slot that holds the code, or the empty one where it belongs (linear probing; the table
// is never more than half full).
std::size_t CodeIndex::slotOf(std::string_view code, std::uint8_t& mark) const
{
    const std::size_t hash = hashOf(code);
    mark = markOf(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (m_marks[i] == 0 || (m_marks[i] == mark && holds(m_slots[i], code)))
            return i;
    }
}

int CodeIndex::find(std::string_view code) const
{
    std::uint8_t mark = 0;
    const std::size_t i = slotOf(code, mark);
    return m_marks[i] ? m_slots[i].number : -1;
}

int CodeIndex::add(std::string_view code)
{
    std::uint8_t mark = 0;
    const std::size_t i = slotOf(code, mark);
    if (m_marks[i])
        return m_slots[i].number;
    const int number = int(m_codes.size());
    m_marks[i] = mark;
    Slot& s = m_slots[i];
    s.number = number;
    if (code.size() <= kHeld) {
        s.size = std::uint8_t(code.size());
        std::memcpy(s.held, code.data(), code.size());
    }
    m_codes.emplace_back(code);
    if (m_codes.size() * 2 > m_slots.size())
        grow(); // s is gone now
    return number;
}

void CodeIndex::grow()
{
    std::vector<std::uint8_t> marks(m_marks.size() * 2);
    std::vector<Slot> slots(m_slots.size() * 2);
    marks.swap(m_marks);
    slots.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t j = 0; j < slots.size(); ++j) {
        if (marks[j] == 0)
            continue;
        std::size_t i = hashOf(m_codes[std::size_t(slots[j].number)]) & mask;
        while (m_marks[i])
            i = (i + 1) & mask;
        m_marks[i] = marks[j];
        m_slots[i] = slots[j];
    }
}
