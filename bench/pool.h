// The runs that one benchmark cycles through: a pool of different runs of one length, built once,
// each starting on a 64-byte boundary, about 1 MiB of them and at least 16. A timed loop takes the
// next run on each call, so that no call meets the run that the one before it met: a branch
// predictor that learned one run by heart would flatter the code that branches on its values.
// Ours and the others read the same pool, in the same order, at the same addresses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace pools {

// Every run starts on a boundary of this many bytes.
inline constexpr std::size_t alignment = 64;
// A pool spans about this many bytes, runs and the padding that aligns them ...
inline constexpr std::size_t pool_bytes = std::size_t{1} << 20;
// ... and holds at least this many runs, however long they are.
inline constexpr std::size_t fewest_runs = 16;

// The bytes from the start of one run of a pool to the start of the next: its elements, rounded
// up to the alignment.
constexpr std::size_t stride_of(std::size_t length)
{
    const std::size_t bytes = std::max<std::size_t>(length, 1) * sizeof(std::int32_t);
    return (bytes + alignment - 1) / alignment * alignment;
}

// How many runs of a length a pool holds: about pool_bytes of them, at least fewest_runs.
constexpr std::size_t runs_for(std::size_t length)
{
    return std::max(fewest_runs, pool_bytes / stride_of(length));
}

class Pool {
public:
    // Holds how_many runs, make(0) ... make(how_many - 1), which must all have the same length.
    Pool(std::size_t how_many, const std::function<std::vector<std::int32_t>(std::size_t)>& make)
    {
        if (how_many == 0) throw std::invalid_argument("a pool holds at least one run");
        std::vector<std::int32_t> run = make(0);
        length_ = run.size();
        stride_ = stride_of(length_) / sizeof(std::int32_t);
        runs_ = how_many;
        storage_.resize(runs_ * stride_ + alignment / sizeof(std::int32_t));
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        first_ = storage_.data() + (alignment - address % alignment) % alignment / sizeof(std::int32_t);
        for (std::size_t j = 0; j < runs_; ++j) {
            if (j > 0) run = make(j);
            if (run.size() != length_) throw std::invalid_argument("the runs of a pool differ in length");
            std::copy(run.begin(), run.end(), first_ + j * stride_);
        }
    }
    // The runs point into the storage, which a move keeps and a copy would not.
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    Pool(Pool&&) = default;
    Pool& operator=(Pool&&) = default;
    ~Pool() = default;

    // Run j, for j below runs().
    const std::int32_t* run(std::size_t j) const { return first_ + j * stride_; }
    std::size_t runs() const { return runs_; }
    // The elements of each run.
    std::size_t length() const { return length_; }
    // The bytes that the runs span, with the padding between them.
    std::size_t bytes() const { return runs_ * stride_ * sizeof(std::int32_t); }

private:
    std::vector<std::int32_t> storage_;
    std::int32_t* first_ = nullptr;
    std::size_t length_ = 0;
    std::size_t stride_ = 0;  // elements from one run's start to the next's
    std::size_t runs_ = 0;
};

}  // namespace pools
