#include "playlist/playorder.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zel {

namespace {

// SplitMix64's finaliser: spreads every bit of the input over the whole output.
std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t Golden = 0x9E3779B97F4A7C15ULL;

} // namespace

RandomGenerator::RandomGenerator(std::uint64_t seed)
    : state_(Mix(seed + Golden))
{}

double RandomGenerator::Fraction(std::uint64_t clock)
{
    // The state moves on by a fixed odd step at every draw, so equal clock readings
    // still give a new state; the clock only stirs it.
    state_ = Mix(state_ + Golden) ^ Mix(clock);
    // The top 53 bits as a fraction below 1.
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
}

int RandomBelow(int n, RandomGenerator& generator, std::uint64_t clock)
{
    if (n <= 1)
        return 0;
    const double f = generator.Fraction(clock);
    return std::min(static_cast<int>(f * n), n - 1);
}

int RandomBelow(int n)
{
    static RandomGenerator generator(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto timeOfDay = std::chrono::system_clock::now().time_since_epoch();
    return RandomBelow(
        n, generator,
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(timeOfDay).count()));
}

bool RandomOrder::Held(int position) const
{
    return std::find(RecentPicks.begin(), RecentPicks.end(), position) != RecentPicks.end();
}

int RandomOrder::LeastRecentlyPicked(int count) const
{
    int best = 0;
    std::uint64_t bestWhen = std::numeric_limits<std::uint64_t>::max();
    for (int position = 0; position < count; ++position) {
        std::uint64_t latest = 0;
        for (int slot = 0; slot < Slots; ++slot)
            if (RecentPicks[slot] == position)
                latest = std::max(latest, written_[slot]);
        if (latest < bestWhen) {
            bestWhen = latest;
            best = position;
        }
    }
    return best;
}

void RandomOrder::Remember(int position)
{
    if (RecentCount > Slots)
        RecentCount = 1;
    RecentPicks[RecentCount - 1] = position;
    written_[RecentCount - 1] = ++picks_;
}

int RandomOrder::Next(int count, const std::function<int(int)>& randomBelow)
{
    if (count < 1)
        return 0;
    bool anyFree = false;
    for (int position = 0; position < count && !anyFree; ++position)
        anyFree = !Held(position);
    if (!anyFree) {
        // Counted as one draw that is kept.
        RecentCount = std::min(RecentCount + 1, Slots + 1);
        const int position = LeastRecentlyPicked(count);
        Remember(position);
        return position;
    }
    int r = 0;
    do {
        r = std::clamp(randomBelow(count), 0, count - 1);
        // Any count above ten starts again at slot 1, so stopping at eleven keeps the
        // counter within its 16 bits over a long run of refused draws.
        RecentCount = std::min(RecentCount + 1, Slots + 1);
    } while (Held(r));
    Remember(r);
    return r;
}

int NextInListOrder(int selected, int count, bool nextIsEmpty)
{
    if (selected == count - 1)
        return 0;
    if (nextIsEmpty)
        return 0; // nothing is selected first, and the entry after nothing is the first
    return selected + 1;
}

} // namespace zel
