// The emulation's queues (posted messages, written wave headers): first in,
// first out, in one array used as a ring that doubles when it is full. A
// queue holds a handful of entries at a time; this is far less code than a
// std::deque, which counts on the web page. Like the standard containers, it
// gets its memory with new (which fails as new does).
#pragma once

#include <cstddef>

template <typename T>
class EmulationQueue {
public:
    EmulationQueue() = default;
    ~EmulationQueue() { delete[] items_; }
    EmulationQueue(const EmulationQueue&) = delete;
    EmulationQueue& operator=(const EmulationQueue&) = delete;

    bool empty() const { return count_ == 0; }
    // The oldest entry; the queue must not be empty.
    T& front() { return items_[head_]; }
    // Drops the oldest entry; the queue must not be empty.
    void pop_front()
    {
        head_ = (head_ + 1) & (capacity_ - 1);
        --count_;
    }
    void push_back(const T& item)
    {
        if (count_ == capacity_) Grow();
        items_[(head_ + count_) & (capacity_ - 1)] = item;
        ++count_;
    }

private:
    // Twice the room (at first 8 entries), the entries kept in order from
    // the start of the new array.
    void Grow()
    {
        const size_t capacity = capacity_ ? capacity_ * 2 : 8;
        T* items = new T[capacity];
        for (size_t i = 0; i < count_; ++i) items[i] = items_[(head_ + i) & (capacity_ - 1)];
        delete[] items_;
        items_ = items;
        capacity_ = capacity;
        head_ = 0;
    }

    T* items_ = nullptr;
    size_t capacity_ = 0;  // 0 or a power of two
    size_t head_ = 0;      // where the oldest entry is
    size_t count_ = 0;
};
