// The lengths of a song's passes, however many are asked for. The sequencer
// is deterministic: where it stands right after the tick that ends a pass
// decides every pass after it. So the passes are walked one by one, only as
// far as asked, until the sequencer stands where it stood at the end of an
// earlier pass; from there on the passes between the two repeat for ever,
// and the length of any number of passes is a sum over the walked ones and
// whole rounds of the repeating ones. Real songs repeat from their second or
// third pass; a song made to drift can take 100 000 passes to repeat, and
// asking for two of its passes walks two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// `Order` orders places as std::less would.
template <class Place, class Order = std::less<Place>>
class PassTable {
public:
    explicit PassTable(Place start, Order order = Order()) : seen_(order), place_(start) {}

    // Walks on until the first `passes` passes are known or the repeat is
    // found, whichever comes first: at most `passes` walks in all, however
    // often it is called. `step(place, first)` moves `place` to where the
    // sequencer stands right after the tick that ends the next pass and
    // returns the ticks of that pass (`first`: the song's first pass, from
    // its start). May throw std::bad_alloc (the table is then as before the
    // pass that failed).
    template <class Step>
    void WalkTo(uint64_t passes, Step step)
    {
        while (!repeats_ && Walked() < passes) {
            const size_t k = ends_.size();
            Place place = place_;
            const uint64_t ticks = uint64_t(step(place, k == 1));
            if (ends_.size() == ends_.capacity()) ends_.reserve(2 * ends_.size());
            const auto found = seen_.find(place);
            if (found != seen_.end()) {
                // Passes found->second + 1 .. k come again after pass k.
                ends_.push_back(ends_.back() + ticks);
                cycleFrom_ = found->second;
                cycleLength_ = k - found->second;
                repeats_ = true;
            } else {
                seen_.emplace(place, k);
                ends_.push_back(ends_.back() + ticks);
            }
            place_ = place;
        }
    }

    // Passes walked so far.
    uint64_t Walked() const { return ends_.size() - 1; }

    // Whether the repeat has been found.
    bool Repeats() const { return repeats_; }

    // The ticks of the first `passes` passes (0 for 0), saturated at the
    // largest number there is; for passes walked (WalkTo(passes) first).
    uint64_t TicksOf(uint64_t passes) const
    {
        if (passes <= Walked()) return ends_[size_t(passes)];
        if (!repeats_) return UINT64_MAX;
        const uint64_t base = ends_[cycleFrom_];
        const uint64_t round = ends_[cycleFrom_ + cycleLength_] - base;
        const uint64_t rounds = (passes - cycleFrom_) / cycleLength_;
        const uint64_t rest = (passes - cycleFrom_) % cycleLength_;
        const uint64_t partial = ends_[size_t(cycleFrom_ + rest)] - base;
        if (round != 0 && rounds > (UINT64_MAX - base - partial) / round) return UINT64_MAX;
        return base + rounds * round + partial;
    }

    // Passes walked before the repeating ones, and how many repeat (once
    // the repeat is found).
    size_t CycleFrom() const { return cycleFrom_; }
    size_t CycleLength() const { return cycleLength_; }

private:
    std::vector<uint64_t> ends_{0};        // ends_[k]: ticks of the first k passes walked
    std::map<Place, size_t, Order> seen_;  // the place after pass k, for k >= 1
    Place place_;                          // after the last pass walked
    bool repeats_ = false;
    size_t cycleFrom_ = 0;
    size_t cycleLength_ = 1;
};
