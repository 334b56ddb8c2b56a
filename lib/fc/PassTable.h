// The lengths of a song's passes, however many are asked for. The sequencer
// is deterministic: where it stands right after the tick that ends a pass
// decides every pass after it. So the passes are walked one by one until the
// sequencer stands where it stood at the end of an earlier pass; from there
// on the passes between the two repeat for ever, and the length of any
// number of passes is a sum over the walked ones and whole rounds of the
// repeating ones. A song's sequencer has only so many places, so the walk
// ends; real songs repeat from their second or third pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class PassTable {
public:
    // Walks the passes from `start`. `step(place, first)` moves `place` to
    // where the sequencer stands right after the tick that ends the next
    // pass and returns the ticks of that pass (`first`: the song's first
    // pass, from its start); `Order` orders places as std::less would.
    template <class Place, class Step, class Order = std::less<Place>>
    void Walk(Place start, Step step, Order order = Order())
    {
        ends_.assign(1, 0);
        std::map<Place, size_t, Order> seen(order);  // the place after pass k, for k >= 1
        Place place = start;
        for (size_t k = 1;; ++k) {
            ends_.push_back(ends_.back() + uint64_t(step(place, k == 1)));
            const auto found = seen.find(place);
            if (found != seen.end()) {
                // Passes found->second + 1 .. k come again after pass k.
                cycleFrom_ = found->second;
                cycleLength_ = k - found->second;
                return;
            }
            seen.emplace(place, k);
        }
    }

    // The ticks of the first `passes` passes (0 for 0), saturated at the
    // largest number there is.
    uint64_t TicksOf(uint64_t passes) const
    {
        if (ends_.empty()) return 0;
        const uint64_t walked = ends_.size() - 1;
        if (passes <= walked) return ends_[size_t(passes)];
        const uint64_t base = ends_[cycleFrom_];
        const uint64_t round = ends_[cycleFrom_ + cycleLength_] - base;
        const uint64_t rounds = (passes - cycleFrom_) / cycleLength_;
        const uint64_t rest = (passes - cycleFrom_) % cycleLength_;
        const uint64_t partial = ends_[size_t(cycleFrom_ + rest)] - base;
        if (round != 0 && rounds > (UINT64_MAX - base - partial) / round) return UINT64_MAX;
        return base + rounds * round + partial;
    }

    // Passes walked before the repeating ones, and how many repeat.
    size_t CycleFrom() const { return cycleFrom_; }
    size_t CycleLength() const { return cycleLength_; }

private:
    std::vector<uint64_t> ends_;  // ends_[k]: ticks of the first k passes, up to the first repeat
    size_t cycleFrom_ = 0;
    size_t cycleLength_ = 1;
};
