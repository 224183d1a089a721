#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kestrel {

class KrBasic;
class KrObject;

/// Sort orders and the comparisons groups sort their members with, plus the list sort itself.
///
/// A comparison returns a negative number when its first argument is to come first, a positive
/// one when the second is, and 0 when either may; with NaN among the values it answers 0, which
/// is not a strict weak ordering. `sortList` is therefore written to stay in bounds and to finish
/// whatever a comparison answers, which the standard sorts do not promise.
class KrSort {
public:
    static constexpr std::int32_t ASCENDING = -1;
    static constexpr std::int32_t DESCENDING = 1;

    KrSort() = delete;

    /// `order` when value1 < value2, `-order` when value1 > value2, else 0 (also for NaN).
    static std::int32_t byValues(std::int32_t order, double value1, double value2);

    /// `byValues` on the two objects' `y`. An empty slot, or a member that is not a `KrObject`,
    /// has no position and compares as 0. As a group comparison: `group->sort(KrSort::byY<KrSprite>)`,
    /// or `KrSort::byY<>` for a group of `KrBasic`.
    template <class T = KrBasic>
    static std::int32_t byY(std::int32_t order, const std::shared_ptr<T>& obj1,
                            const std::shared_ptr<T>& obj2) {
        return byValues(order, yOf(obj1.get()), yOf(obj2.get()));
    }

    /// Sorts `list` in place so that a comes before b wherever `compare(a, b)` is negative.
    /// Stable: elements the comparison calls equal keep their order. Allocates nothing, and with
    /// a comparison that contradicts itself the order is unspecified but every element stays.
    template <class T, class Compare>
    static void sortList(std::vector<T>& list, Compare compare);

private:
    // The object's y, or NaN when there is none to read.
    static double yOf(const KrObject* object);
    static double yOf(const KrBasic* object);

    // Below this length a stretch is sorted by insertion, which beats merging on short runs.
    static constexpr std::ptrdiff_t INSERTION_LENGTH = 12;

    template <class Iterator, class Compare>
    static void insertionSort(Iterator first, Iterator last, Compare& compare);
    template <class Iterator, class Compare>
    static void mergeSort(Iterator first, Iterator last, Compare& compare);
    template <class Iterator, class Compare>
    static void mergeInPlace(Iterator first, Iterator middle, Iterator last, Compare& compare);
};

template <class T, class Compare>
void KrSort::sortList(std::vector<T>& list, Compare compare) {
    mergeSort(list.begin(), list.end(), compare);
}

template <class Iterator, class Compare>
void KrSort::insertionSort(Iterator first, Iterator last, Compare& compare) {
    if (first == last) {
        return;
    }
    for (Iterator i = first + 1; i != last; ++i) {
        // Every step back is checked against `first`: nothing relies on the comparison to stop.
        Iterator j = i;
        while (j != first && compare(*i, *(j - 1)) < 0) {
            --j;
        }
        if (j != i) {
            std::rotate(j, i, i + 1);
        }
    }
}

template <class Iterator, class Compare>
void KrSort::mergeSort(Iterator first, Iterator last, Compare& compare) {
    if (last - first <= INSERTION_LENGTH) {
        insertionSort(first, last, compare);
        return;
    }
    Iterator middle = first + (last - first) / 2;
    mergeSort(first, middle, compare);
    mergeSort(middle, last, compare);
    mergeInPlace(first, middle, last, compare);
}

// Merges two sorted neighbouring runs without a buffer, by rotations. The searches are bounded
// by their ranges, so a comparison that is not an ordering can only give a poor order.
template <class Iterator, class Compare>
void KrSort::mergeInPlace(Iterator first, Iterator middle, Iterator last, Compare& compare) {
    while (first != middle && middle != last) {
        // Already in order: the common case when a group is sorted every frame.
        if (!(compare(*middle, *(middle - 1)) < 0)) {
            return;
        }
        if (middle - first == 1 && last - middle == 1) {
            std::iter_swap(first, middle);
            return;
        }
        Iterator cutLeft;
        Iterator cutRight;
        if (middle - first >= last - middle) {
            cutLeft = first + (middle - first) / 2;
            // The first element of the right run that must not precede *cutLeft.
            cutRight = std::lower_bound(middle, last, *cutLeft, [&compare](const auto& a, const auto& b) {
                return compare(a, b) < 0;
            });
        } else {
            cutRight = middle + (last - middle) / 2;
            // The first element of the left run that *cutRight must precede.
            cutLeft = std::upper_bound(first, middle, *cutRight, [&compare](const auto& a, const auto& b) {
                return compare(a, b) < 0;
            });
        }
        Iterator newMiddle = std::rotate(cutLeft, middle, cutRight);
        // Recurse into the shorter side and loop on the longer one, so the depth stays logarithmic.
        if ((newMiddle - first) < (last - newMiddle)) {
            mergeInPlace(first, cutLeft, newMiddle, compare);
            first = newMiddle;
            middle = cutRight;
        } else {
            mergeInPlace(newMiddle, cutRight, last, compare);
            last = newMiddle;
            middle = cutLeft;
        }
    }
}

} // namespace kestrel
