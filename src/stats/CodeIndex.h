// Numbers the distinct codes (of books, of customers) 0, 1, 2, ... in the order they are first
// seen. An open-addressing table over one array that holds the codes themselves: counting half
// a million loans by book code costs a fraction of what a table with a node per code does,
// whose lookups each miss the cache twice or more.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class CodeIndex {
public:
    // The code's number, giving it the next one when it is new.
    int add(std::string_view code);
    // The code's number, or -1 when it was never added.
    int find(std::string_view code) const;
    const std::string& code(int number) const { return m_codes[std::size_t(number)]; }
    int size() const { return int(m_codes.size()); }

private:
    // A slot holds a short code itself, so that most lookups read one place in memory.
    static constexpr std::size_t kHeld = 22;
    struct Slot {
        std::uint32_t tag = 0; // bits of the hash, to pass over most other codes unread
        std::int32_t number = -1;
        std::uint8_t size = 0; // the code's length when it is held here
        char held[kHeld + 1];
        bool holds(std::string_view code) const
        {
            return size == code.size() && std::memcmp(held, code.data(), code.size()) == 0;
        }
    };
    std::size_t slotOf(std::string_view code, std::uint32_t& tag) const;
    void grow();

    std::vector<Slot> m_slots = std::vector<Slot>(64);
    std::vector<std::string> m_codes;
};
