#pragma once
// The numbers of one animation key, held in place: a key has at most 16 (a matrix), and files
// carry tens of thousands of keys, so each key is one record without an allocation of its own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace tessivo::xfile {

class XKeyValues {
public:
    static constexpr std::size_t capacity = 16;
    using value_type = float;
    using iterator = float*;
    using const_iterator = const float*;

    // Sets the number of values (at most capacity; new ones are 0).
    void resize(std::size_t count) {
        if (count > capacity) {
            throw std::length_error("an animation key holds at most 16 values");
        }
        std::fill(values_.begin() + static_cast<std::ptrdiff_t>(std::min(count, count_)),
                  values_.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
        count_ = count;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    float* data() { return values_.data(); }
    const float* data() const { return values_.data(); }
    iterator begin() { return values_.data(); }
    iterator end() { return values_.data() + count_; }
    const_iterator begin() const { return values_.data(); }
    const_iterator end() const { return values_.data() + count_; }
    float& operator[](std::size_t i) { return values_[i]; }
    float operator[](std::size_t i) const { return values_[i]; }
    float at(std::size_t i) const {
        if (i >= count_) {
            throw std::out_of_range("animation key value index");
        }
        return values_[i];
    }

    friend bool operator==(const XKeyValues& a, const XKeyValues& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const XKeyValues& a, const std::vector<float>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<float, capacity> values_{};
    std::size_t count_ = 0;
};

} // namespace tessivo::xfile
