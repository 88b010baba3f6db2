// Numbers the distinct codes (of books, of customers) 0, 1, 2, ... in the order they are first
// seen. An open-addressing table over one array that holds short codes themselves, with a byte
// per slot beside it: counting half a million loans by book code costs a fraction of what a
// table with a node per code does, whose lookups each miss the cache twice or more.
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
    static constexpr std::size_t kHeld = 26;
    struct Slot {
        std::int32_t number = -1;
        std::uint8_t size = 0; // the code's length when it is held here
        char held[kHeld + 1];
    };
    bool holds(const Slot& slot, std::string_view code) const;
    std::size_t slotOf(std::string_view code, std::uint8_t& mark) const;
    void grow();

    // A slot's mark is 0 while it is empty, else seven bits of its code's hash: a code that is
    // not there is most often told by the marks alone, which are small enough to stay in the
    // cache while the slots are not.
    std::vector<std::uint8_t> m_marks = std::vector<std::uint8_t>(64);
    std::vector<Slot> m_slots = std::vector<Slot>(64);
    std::vector<std::string> m_codes;
};
