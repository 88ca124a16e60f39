#pragma once
// The polygons of a mesh record, stored flat: every face's corner indices one after another and
// where each face ends. A mesh of many faces costs two arrays instead of one allocation per face.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tessivo::xfile {

// The corners of one face: a view into its list, valid while the list is not changed.
class XFace {
public:
    using value_type = std::uint32_t;
    using iterator = const std::uint32_t*;
    using const_iterator = iterator;

    XFace(const std::uint32_t* first, std::size_t count) : first_(first), count_(count) {}
    std::size_t size() const { return count_; }
    iterator begin() const { return first_; }
    iterator end() const { return first_ + count_; }
    std::uint32_t operator[](std::size_t corner) const { return first_[corner]; }

    friend bool operator==(const XFace& a, const XFace& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const XFace& a, const std::vector<std::uint32_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    const std::uint32_t* first_;
    std::size_t count_;
};

class XFaceList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XFace;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = XFace;

        const_iterator() = default;
        const_iterator(const XFaceList* list, std::size_t face) : list_(list), face_(face) {}
        XFace operator*() const { return (*list_)[face_]; }
        const_iterator& operator++() {
            ++face_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++face_;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        const XFaceList* list_ = nullptr;
        std::size_t face_ = 0;
    };
    using iterator = const_iterator;
    using value_type = XFace;

    XFaceList() = default;
    // A list of the given polygons (records built by hand).
    XFaceList(const std::vector<std::vector<std::uint32_t>>& faces) { // NOLINT: implicit on purpose
        for (const std::vector<std::uint32_t>& face : faces) {
            std::copy(face.begin(), face.end(), addFace(face.size()));
        }
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Corners of all faces together.
    std::size_t cornerCount() const { return corners_.size(); }
    XFace operator[](std::size_t face) const {
        const std::size_t start = face == 0 ? 0 : ends_[face - 1];
        return XFace(corners_.data() + start, ends_[face] - start);
    }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void reserve(std::size_t faces, std::size_t corners) {
        ends_.reserve(faces);
        corners_.reserve(corners);
    }
    // Appends a face of count corners (zeros) and returns them to be filled in; the pointer is valid
    // until the next change of the list.
    std::uint32_t* addFace(std::size_t count) {
        const std::size_t start = corners_.size();
        corners_.resize(start + count);
        ends_.push_back(corners_.size());
        return corners_.data() + start;
    }

    friend bool operator==(const XFaceList& a, const XFaceList& b) = default;
    friend bool operator==(const XFaceList& a, const std::vector<std::vector<std::uint32_t>>& b) {
        return std::equal(
            a.begin(), a.end(), b.begin(), b.end(),
            [](const XFace& face, const std::vector<std::uint32_t>& other) { return face == other; });
    }

private:
    std::vector<std::uint32_t> corners_;
    std::vector<std::size_t> ends_; // one past the last corner of each face
};

} // namespace tessivo::xfile
