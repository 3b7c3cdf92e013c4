#pragma once

// The lengths the signal path is cut into, from the longest down:
//
//   chunk      The processor hands the engine a host block in chunks of at most chunkSize samples,
//              the controls' per-sample ramps rendered into stack arrays of that length, so a host
//              block of any length is processed without allocating.
//   sub-block  The pipeline runs each chunk in sub-blocks of subBlockSize samples. Every scratch
//              array is one sub-block, so the vector passes run a trip count known at compile time
//              and their working set stays in L1.
//   group      The vector passes take groupSize samples at a time, the lanes of the widest vectors.
//
// Each length is a whole number of the next, so only a host block's last chunk can end in a short
// sub-block, and only a short sub-block in a short group.
//
// Included by the processor, so free of anything but the numbers.

namespace velmar::dsp::block
{
inline constexpr int groupSize = 8;
inline constexpr int subBlockSize = 64;
inline constexpr int chunkSize = 256;

static_assert (subBlockSize % groupSize == 0, "a sub-block is a whole number of groups");
static_assert (chunkSize % subBlockSize == 0, "a chunk is a whole number of sub-blocks");
} // namespace velmar::dsp::block
