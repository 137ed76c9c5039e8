#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace zel {

// A pseudo-random generator for random play. Every draw first mixes a clock reading into
// the generator's state instead of replacing the state with it, so draws that read the
// same clock value still differ.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0);

    // A fraction f with 0 <= f < 1, after mixing `clock` into the state.
    double Fraction(std::uint64_t clock);

private:
    std::uint64_t state_;
};

// A whole number from 0 to n - 1 (0 when n is 0 or 1), drawn from the program's one
// generator with the time of day mixed in.
int RandomBelow(int n);

// The same from a given generator and clock reading.
int RandomBelow(int n, RandomGenerator& generator, std::uint64_t clock);

// Random play's memory of the positions it chose last. The slots start at 0, so right
// after start the first entry counts as chosen; nothing ever clears them.
class RandomOrder {
public:
    static constexpr int Slots = 10;

    // Positions chosen last; slot k of the classic 1 to 10 numbering is RecentPicks[k - 1].
    std::array<int, Slots> RecentPicks{};
    // The slot last written (1 to 10), 0 before the first pick. Every draw counts,
    // kept or not.
    int RecentCount = 0;

    // The next position of a play-list of `count` entries (count >= 1): draws with
    // `randomBelow(count)` until a position that no slot holds comes up, and remembers it.
    // When every position is held (a play-list of ten entries or fewer gets there), no draw
    // could succeed: the position picked longest ago is taken instead, so that random
    // play still ends and plays an entry.
    int Next(int count, const std::function<int(int)>& randomBelow);

private:
    bool Held(int position) const;
    int LeastRecentlyPicked(int count) const;
    void Remember(int position);

    // When each slot was last written, counting picks from 1; 0 for a slot never written.
    std::array<std::uint64_t, Slots> written_{};
    std::uint64_t picks_ = 0;
};

// The position list order plays after `selected` (-1 for none) in a play-list of `count`
// entries that is not empty: after the last entry the first, and the first too when the
// entry after the selected one is empty (`nextIsEmpty`).
int NextInListOrder(int selected, int count, bool nextIsEmpty);

} // namespace zel
