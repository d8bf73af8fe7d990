// A set of enumeration members stored as bits (member n = bit n), as the
// logger's state words hold them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace jov::devicelink {

// Holds a set of enumeration members in one unsigned word, so a raw state word enters through
// fromBits and leaves through bits unchanged, bits without a named member included. Including the
// member of value 3 sets 0x08, excluding it clears that bit again. Two sets are equal when their
// words are equal.
template <typename Item, typename Bits>
class TSmallSet {
    static_assert(std::is_enum_v<Item> && std::is_unsigned_v<Bits>);

public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<Item> items) {
        for (Item item : items) include(item);
    }
    static constexpr TSmallSet fromBits(Bits bits) {
        TSmallSet set;
        set.bits_ = bits;
        return set;
    }

    constexpr bool contains(Item item) const { return (bits_ & mask(item)) != 0; }
    constexpr void include(Item item) { bits_ = static_cast<Bits>(bits_ | mask(item)); }
    constexpr void exclude(Item item) { bits_ = static_cast<Bits>(bits_ & ~mask(item)); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr Bits bits() const { return bits_; }
    constexpr bool operator==(const TSmallSet&) const = default;

private:
    // Shifts without a range check, so a member's value must be below the bit width of Bits.
    static constexpr Bits mask(Item item) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(item)); }

    Bits bits_ = 0;
};

}  // namespace jov::devicelink
