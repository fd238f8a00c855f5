// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point mode of the calling thread.
#pragma once

namespace pal {

// Denormal (subnormal) float results become zero, and denormal inputs count
// as zero, on the calling thread from now on (x86: FTZ and DAZ of MXCSR;
// AArch64: FZ of FPCR; elsewhere nothing). Numbers of normal size compute as
// before: only values below about 1.2e-38 change. For audio threads, where a
// decaying filter fed with exact zeros would otherwise run into slow denormal
// arithmetic.
void flushDenormalsOnThisThread();

// True when the calling thread flushes denormals (see above).
bool denormalsFlushedOnThisThread();

}  // namespace pal
