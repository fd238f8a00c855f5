// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/advsensorsdetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Arrays are zero-filled and have at least one element, so a count of 0 or less still gives a
// valid pointer.
template <class T>
std::unique_ptr<T[]> allocate(int count)
{
    return std::unique_ptr<T[]>(new T[static_cast<std::size_t>(count > 0 ? count : 1)]());
}

// Semitone step of the note grid in the exponent: ln 2 / 12.
constexpr double kSemitone = 0.057762265046662;
// 2 pi 440.
constexpr double kTwoPiA4 = 2764.601535159024;
// Partial offsets of the harmonic template, in semitones: octave, octave and
// fifth, two octaves.
constexpr int kPartialOffset[3] = {12, 19, 24};
constexpr int kGaussSeidelPasses = 10;

}  // namespace

// Fewer than 49 keys are raised to 49: 30 gives 49, while 84 stays 84. Every array below is sized
// by this count.
TAdvancedSensors::TAdvancedSensors(int sampleRate, int indexOfA4, int noteCount)
    : noteCount_(std::max(noteCount, 49)), a4Index_(indexOfA4)
{
    const int c = noteCount_;
    yRe_ = allocate<float>(c);
    yIm_ = allocate<float>(c);
    M00_ = allocate<float>(c);
    M01_ = allocate<float>(c);
    M10_ = allocate<float>(c);
    M11_ = allocate<float>(c);
    Ain_ = allocate<float>(c);
    Bin_ = allocate<float>(c);
    Cin_ = allocate<float>(c);
    Din_ = allocate<float>(c);
    accRe_ = allocate<std::int64_t>(c);
    accIm_ = allocate<std::int64_t>(c);
    q_ = allocate<std::int64_t>(c);
    rising_ = allocate<bool>(c);
    peak2_ = allocate<bool>(c);
    peak1_ = allocate<bool>(c);
    peak0_ = allocate<bool>(c);
    p_ = allocate<float>(c);
    hist1_ = allocate<float>(c);
    hist2_ = allocate<float>(c);
    E_ = allocate<float>(c);
    A_ = allocate<float>(c);
    AE_ = allocate<float>(c);
    levels_ = allocate<float>(c);
    states_ = allocate<bool>(c);
    eqAmp_ = allocate<float>(c);
    eqEnergy_ = allocate<float>(c);
    Hlim_ = allocate<float>(c);
    Pproj_ = allocate<float>(c);
    templateNorm_ = allocate<float>(c);
    overlapNote_ = allocate<int>(c * kMaxNeighbours);
    overlapWeight_ = allocate<float>(c * kMaxNeighbours);
    overlapCount_ = allocate<int>(c);

    // By default the partial ratios are 0.75, 0.5 and 0.25, so k_ = 0.25, 0.5, 0.75 and e_ =
    // 0.5625, 0.25, 0.0625.
    SetHarmonicsModel(1000, 750, 500, 250);
    SetAbsoluteGate(-1000.0f);  // an energy floor of 0 in single precision
    // The loudest amplitude starts at the gate's amplitude, which is near 0.
    maxAmplitude_ = absoluteGateAmplitude_;
    SetRelativeGate(0.2f);
    sampleRate_ = sampleRate;
    // sampleRate_ must be set first. Reset then clears the state that the derived sizes describe.
    deriveRateConstants();
    Reset();
    autoTuneCountdown_ = 0;
}

TAdvancedSensors::~TAdvancedSensors() = default;

// ---------------------------------------------------------------------------
// Coefficients

void TAdvancedSensors::deriveRateConstants()
{
    // At 22050 Hz, blocks are n_ = 5 samples and frames are 220 samples (10 ms). At 44100 Hz they
    // are 11 and 441.
    const int R = sampleRate_;
    n_ = std::max(2, R / 4000);
    frameLength_ = R / 100;
    // a_ and b_ are decays of the form tau / (step + tau). a_ decays the energy per block with tau
    // 0.01 s, and b_ decays the tuning sums per frame with tau 0.2 s. At 22050 Hz, a_ is about
    // 0.978 and b_ about 0.952.
    a_ = 0.01f / (static_cast<float>(n_) / static_cast<float>(R) + 0.01f);
    b_ = 0.2f / (static_cast<float>(frameLength_) / static_cast<float>(R) + 0.2f);
    W_sStart_ = 1.0f / (1.0f - b_);
    // This is radians per sample of 440 Hz at this rate: 0.1254 at 22050 Hz.
    C330_ = kTwoPiA4 / R;
    C338_ = std::sqrt(1.0 - static_cast<double>(a_)) / 16383.0;
    C190_ = static_cast<float>(C330_) * 0.00013911663f * static_cast<float>(frameLength_)
            * static_cast<float>(frameLength_);
    // A rate change sets every equalizer gain back to 1.
    for (int i = 0; i < noteCount_; ++i)
        eqAmp_[i] = eqEnergy_[i] = 1.0f;
    // The tables are laid out weight-major: the weights for one position in the block are
    // contiguous over all notes, which is the order the inner loop of processSample walks.
    FIRre_ = allocate<std::int64_t>((n_ - 1) * noteCount_);
    FIRim_ = allocate<std::int64_t>((n_ - 1) * noteCount_);
    scratchRe_ = allocate<double>(n_ - 1);
    scratchIm_ = allocate<double>(n_ - 1);
    // The coefficients come after the tables because they fill them.
    computeCoefficients();
    FindSharpness(selectivity_, sharpness_);
}

void TAdvancedSensors::FindSharpness(float selectivity, float sharpness)
{
    const float ratio = 0.059463f / selectivity;
    const float f1 = 1.0f / std::sqrt(ratio * ratio + 1.0f);
    // Sharpness interpolates g between f1 (sharpness 0) and 1 (sharpness 1). frameStep marks a
    // peak when 2 g^2 times its energy beats the sum of its neighbours' energies. With g = 1 the
    // peak only needs more than their average; with g = 0.5 it needs more than twice their sum.
    const float g = (1.0f - f1) * sharpness + f1;
    twoGSquared_ = 2.0f * g * g;
}

// The resonators for the current selectivity and deviation. Each note's pole
// z = exp(-s w) e^(i h w) is applied once per block of n samples through the
// 2x2 matrix M (eigenvalues z^n); inside a block the samples are summed with
// integer weights z^(n-1) .. z^1, 1, scaled so that a block of 16-bit samples
// keeps each 64-bit sum within +-2^31.
void TAdvancedSensors::computeCoefficients()
{
    const float eFloat = selectivity_ * selectivity_;
    const double e = eFloat;
    const double s = selectivity_;
    const double f = 2.0 * std::sqrt(1.0033401916124 + e) - (1.0 + e);
    const double h = std::sqrt(f);
    const double gamma = f + e;
    const double l = std::sqrt((2.0 * h + gamma + 1.0) * (gamma + 1.0 - 2.0 * h)) * C338_ / h;
    const double t = h * l / gamma;
    const double u = l * s / gamma;
    const int c = noteCount_;
    for (int i = 0; i < c; ++i) {
        // Note a4Index_ sits at 440 Hz, every 12 steps double omega, and the deviation shifts the
        // whole grid by a fraction of a semitone.
        const double omega = std::exp((i - a4Index_ + static_cast<double>(deviation_)) * kSemitone) * C330_;
        // The pole has radius exp(-s omega) and angle h omega. The damping grows with the
        // frequency, so each resonator's bandwidth is the same fraction of its frequency.
        const double magnitude = std::exp(-s * omega);
        const double K = magnitude * std::cos(h * omega);
        const double J = magnitude * std::sin(h * omega);
        p_[i] = static_cast<float>(omega) * C190_;

        // The powers z^1 .. z^(n-1) go to the scratch arrays. N and S sum the magnitudes of their
        // real and imaginary parts, with N counting z^0 as 1.
        double zr = K, zi = J, N = 1.0, S = 0.0;
        for (int j = 1; j < n_; ++j) {
            scratchRe_[j - 1] = zr;
            scratchIm_[j - 1] = zi;
            N += std::fabs(zr);
            S += std::fabs(zi);
            const double nr = zr * K - zi * J;
            zi = zr * J + zi * K;
            zr = nr;
        }
        // (zr, zi) = z^n
        const double I = 2147483647.0 / (N * 32767.0);
        const double H = 2147483647.0 / (S * 32767.0);
        // q_ is the weight of the block's last sample, z^0, which has no imaginary part.
        q_[i] = static_cast<std::int64_t>(I);
        for (int j = 1; j < n_; ++j) {
            FIRre_[(j - 1) * c + i] = static_cast<std::int64_t>(scratchRe_[j - 1] * I);
            FIRim_[(j - 1) * c + i] = static_cast<std::int64_t>(scratchIm_[j - 1] * H);
        }
        const double F = zr;
        const double G = zi / h;
        M00_[i] = static_cast<float>(F - G * s);
        M01_[i] = static_cast<float>(-G * gamma);
        M10_[i] = static_cast<float>(G);
        M11_[i] = static_cast<float>(F + G * s);
        Ain_[i] = static_cast<float>(l * J / I);
        Bin_[i] = static_cast<float>(-l * (1.0 - K) / H);
        Cin_[i] = static_cast<float>((t * (1.0 - K) - u * J) / I);
        Din_[i] = static_cast<float>((u * (1.0 - K) + t * J) / H);
    }
}

void TAdvancedSensors::SetHarmonicsModel(int h0, int h1, int h2, int h3)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    harmonics_[0] = h0;
    harmonics_[1] = h1;
    harmonics_[2] = h2;
    harmonics_[3] = h3;
    // A first weight of 0 or less counts as 1, and a negative partial weight counts as 0.
    const float H0 = static_cast<float>(std::max(h0, 1));
    for (int k = 0; k < 3; ++k) {
        const float r = static_cast<float>(std::max(harmonics_[k + 1], 0)) / H0;
        k_[k] = 1.0f - r;
        e_[k] = r * r;
    }
    // Templates: note t has weight 1 at t and e_k at t + o_k (inside the
    // range). N_t = 1 + sum e_k^2; G(t, s) = sum over notes of the product of
    // the two templates' weights, non-zero only for |t - s| of 5, 7, 12, 19
    // or 24.
    const int c = noteCount_;
    auto weightAt = [&](int t, int note) -> float {
        if (note == t)
            return 1.0f;
        for (int k = 0; k < 3; ++k)
            if (note == t + kPartialOffset[k] && note < c)
                return e_[k];
        return 0.0f;
    };
    // These are all the pairwise distances between the offsets 0, 12, 19 and 24, in both
    // directions.
    const int distances[] = {-24, -19, -12, -7, -5, 5, 7, 12, 19, 24};
    for (int t = 0; t < c; ++t) {
        float norm = 1.0f;
        for (int k = 0; k < 3; ++k)
            if (t + kPartialOffset[k] < c)
                norm += e_[k] * e_[k];
        templateNorm_[t] = norm;
        int count = 0;
        for (int d : distances) {
            const int s = t + d;
            if (s < 0 || s >= c)
                continue;
            float g = 0.0f;
            // The templates reach at most 24 notes above the higher note, so this range covers
            // every shared note.
            const int lo = std::min(s, t), hi = std::max(s, t) + 24;
            for (int m = lo; m <= hi && m < c; ++m)
                g += weightAt(t, m) * weightAt(s, m);
            // Example with the defaults, both templates complete and s = t + 12: the shared notes
            // t + 12 (0.5625 x 1) and t + 24 (0.0625 x 0.5625) give g = 0.598. With norm 1.383,
            // the weight is 0.432.
            if (g != 0.0f) {
                overlapNote_[t * kMaxNeighbours + count] = s;
                overlapWeight_[t * kMaxNeighbours + count] = g / norm;
                ++count;
            }
        }
        overlapCount_[t] = count;
    }
}

// ---------------------------------------------------------------------------
// Analysis

void TAdvancedSensors::OnDataReceived(void* data, unsigned long bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto* samples = static_cast<const std::int16_t*>(data);
    // Samples are 16-bit mono; an odd last byte is ignored.
    const unsigned long count = bytes / 2;
    for (unsigned long i = 0; i < count; ++i)
        processSample(samples[i]);
}

void TAdvancedSensors::ProcessSample(long x)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    processSample(x);
}

void TAdvancedSensors::ProcessSamples(int* values, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int i = 0; i < count; ++i)
        processSample(values[i]);
}

// Callers hold mutex_, so frameStep and the handler also run under it.
void TAdvancedSensors::processSample(long sample)
{
    const std::int64_t x = sample;
    const int c = noteCount_;
    // blockPhase_ counts from n_ - 1 down to 0. The first sample of a block gets weight z^(n-1)
    // and the last gets z^0 at the block's end.
    --blockPhase_;
    if (blockPhase_ != 0) {
        const std::int64_t* wr = &FIRre_[(blockPhase_ - 1) * c];
        const std::int64_t* wi = &FIRim_[(blockPhase_ - 1) * c];
        std::int64_t* ar = accRe_.get();
        std::int64_t* ai = accIm_.get();
        for (int i = 0; i < c; ++i) {
            ar[i] += x * wr[i];
            ai[i] += x * wi[i];
        }
    } else {
        for (int i = 0; i < c; ++i) {
            accRe_[i] += x * q_[i];
            const float V = static_cast<float>(accRe_[i]);
            const float U = static_cast<float>(accIm_[i]);
            const float yr = yRe_[i], yi = yIm_[i];
            const float nr = M00_[i] * yr + M01_[i] * yi + Ain_[i] * V + Bin_[i] * U;
            const float ni = M10_[i] * yr + M11_[i] * yi + Cin_[i] * V + Din_[i] * U;
            yRe_[i] = nr;
            yIm_[i] = ni;
            // The sums restart for the next block.
            accRe_[i] = accIm_[i] = 0;
            // E_ is a leaky sum of |y|^2 that decays by a_ per block.
            E_[i] = ni * ni + nr * nr + a_ * E_[i];
        }
        blockPhase_ = n_;
    }
    // A frame ends every frameLength_ samples, whatever the block phase.
    if (--frameCountdown_ == 0) {
        frameStep();
        if (handler_)
            handler_->OnFrameProcessed();
        frameCountdown_ = frameLength_;
    }
}

void TAdvancedSensors::frameStep()
{
    const int c = noteCount_;
    const float* E = E_.get();

    // 1. Sharp local maxima of the energy over the notes.
    rising_[1] = E[1] > E[0];
    for (int t = 2; t < c; ++t) {
        peak2_[t - 1] = peak1_[t - 1];
        peak1_[t - 1] = peak0_[t - 1];
        rising_[t] = E[t] > E[t - 1];
        peak0_[t - 1] = !rising_[t] && rising_[t - 1] && E[t - 1] * twoGSquared_ > E[t - 2] + E[t];
    }

    // 2. Tuning, from the peaks before the gate.
    if (autoTune_)
        autoTune();

    // 3. Amplitudes and levels.
    for (int t = 0; t < c; ++t)
        A_[t] = std::sqrt(E[t]);
    SpectrumAmplitudeMulEqualizer();
    if (harmFilter_)
        harmonicFilter();
    else
        std::copy(E, E + c, levels_.get());

    // 4. Threshold relative to the loudest note, never below the absolute gate.
    float mx = 0.0f;
    // When the equalizer is on, the loudest amplitude includes its gains.
    const float* amplitude = equalizer_ ? AE_.get() : A_.get();
    for (int t = 0; t < c; ++t)
        mx = std::max(mx, amplitude[t]);
    maxAmplitude_ = std::max(mx, absoluteGateAmplitude_);
    // The energy threshold is (gate x loudest amplitude)^2. With a gate of 0.2, a level must reach
    // 4% of the loudest note's energy.
    threshold_ = std::max(relativeGate2_ * mx * mx, absoluteGateEnergy_);

    // 5. Equalizer, 6. gate, 7. states.
    if (equalizer_)
        for (int u = 1; u < c - 1; ++u)
            if (peak0_[u] || states_[u])
                levels_[u] *= eqEnergy_[u];
    // A peak below the threshold is dropped before the state step.
    for (int u = 1; u < c - 1; ++u)
        if (peak0_[u] && levels_[u] < threshold_)
            peak0_[u] = false;
    // A note turns on after three frames in a row with a peak, and off after three frames without
    // one; in between it keeps its state.
    for (int u = 1; u < c - 1; ++u) {
        if (!states_[u]) {
            if (peak2_[u] && peak1_[u] && peak0_[u])
                states_[u] = true;
        } else if (!peak2_[u] && !peak1_[u] && !peak0_[u]) {
            states_[u] = false;
        }
    }

    // 8. Monophonic: only the lowest sounding note stays; with retrigger it
    // pauses for a frame when its energy rises again after a dip.
    if (monophonic_) {
        int lowest = -1;
        for (int u = 1; u < c - 1; ++u)
            if (states_[u]) {
                lowest = u;
                break;
            }
        if (lowest >= 0) {
            const int u = lowest;
            const float h1 = hist1_[u], h2 = hist2_[u], e = E[u];
            // Retrigger fires when the energy two frames ago sat below both later frames and the
            // rise out of that dip outweighs the p_-weighted sum of the three levels.
            if (retrigger_ && h2 < h1 && h2 < e && (2.0f * h2 + h1 + e) * p_[u] < (h1 + e) - 2.0f * h2)
                states_[u] = false;
            // Every note above the lowest is silenced, even while retriggering.
            for (int v = u + 1; v < c; ++v)
                states_[v] = false;
        }
        for (int u = 1; u < c - 1; ++u) {
            // History is kept only while monophonic, and enabling monophonic mode clears it.
            hist2_[u] = hist1_[u];
            hist1_[u] = E[u];
        }
    }
}

// The energy-weighted balance of the peaks' upper and lower neighbours tells
// whether the grid sits below (r > 0) or above (r < 0) the input's pitch.
void TAdvancedSensors::autoTune()
{
    const int c = noteCount_;
    // W, Up and Dn sum the energies of the peak notes and of their upper and lower neighbours.
    float W = 0.0f, Up = 0.0f, Dn = 0.0f;
    for (int u = 1; u < c - 1; ++u)
        if (peak0_[u]) {
            W += E_[u];
            Up += E_[u + 1];
            Dn += E_[u - 1];
        }
    // A frame without peaks changes nothing, including the countdown.
    if (W == 0.0f)
        return;
    Up_s_ = Up + b_ * Up_s_;
    Dn_s_ = Dn + b_ * Dn_s_;
    W_s_ = W + b_ * W_s_;
    // Example: Up_s_ / W_s_ = 0.09 and Dn_s_ / W_s_ = 0.04 give r = 0.3 - 0.2 = 0.1, so the
    // deviation rises by 0.002 semitones.
    const float r = std::sqrt(Up_s_ / W_s_) - std::sqrt(Dn_s_ / W_s_);
    if (r < -0.01f || r > 0.01f) {
        float d = deviation_ + 0.02f * r;
        // Beyond 0.75 semitones the deviation moves a whole semitone the other way, which keeps it
        // near -0.75 .. 0.75.
        if (r < 0.0f && d < -0.75f)
            d += 1.0f;
        if (r > 0.0f && d > 0.75f)
            d -= 1.0f;
        deviation_ = d;
        // The coefficients are rebuilt on every frame that makes a correction; the resonator state
        // is kept.
        computeCoefficients();
    }
    if (autoTuneCountdown_ != 0)
        --autoTuneCountdown_;
}

void TAdvancedSensors::SpectrumAmplitudeMulEqualizer()
{
    for (int t = 0; t < noteCount_; ++t)
        AE_[t] = A_[t] * eqAmp_[t];
}

// Levels with the expected harmonics of lower notes taken out: each note's
// energy is limited by what its partials allow (Hlim), then the levels are
// decomposed over the harmonic templates by projected Gauss-Seidel passes.
void TAdvancedSensors::harmonicFilter()
{
    const int c = noteCount_;
    float* levels = levels_.get();
    for (int t = 0; t < c; ++t) {
        // Hlim is the amplitude bound min(A[t], A[t+o] + k A[t]) over the partials inside the
        // range, squared. Example with the defaults: A[t] = 1 and an octave amplitude of 0.2 give
        // 0.2 + 0.25 = 0.45, so the level is at most 0.2025.
        float smallest = A_[t];
        bool anyTerm = false, negative = false;
        for (int k = 0; k < 3; ++k) {
            const int s = t + kPartialOffset[k];
            if (s >= c)
                continue;
            anyTerm = true;
            const float term = A_[s] + k_[k] * A_[t];
            if (term < 0.0f)
                negative = true;
            smallest = std::min(smallest, term);
        }
        // With no partial in range, the note keeps its energy. A negative term, which needs a
        // partial ratio above 1, gives 0.
        Hlim_[t] = !anyTerm ? E_[t] : (negative ? 0.0f : smallest * smallest);
        levels[t] = Hlim_[t];
    }
    for (int t = 0; t < c; ++t) {
        float sum = levels[t];
        for (int k = 0; k < 3; ++k) {
            const int s = t + kPartialOffset[k];
            if (s < c)
                sum += e_[k] * levels[s];
        }
        // This projects the levels onto note t's template, normalized by the template's norm.
        Pproj_[t] = sum / templateNorm_[t];
    }
    for (int pass = 0; pass < kGaussSeidelPasses; ++pass)
        for (int t = 0; t < c; ++t) {
            float v = Pproj_[t];
            const int* note = &overlapNote_[t * kMaxNeighbours];
            const float* weight = &overlapWeight_[t * kMaxNeighbours];
            for (int i = 0; i < overlapCount_[t]; ++i)
                v -= weight[i] * levels[note[i]];
            levels[t] = v < 0.0f ? 0.0f : (v > Hlim_[t] ? Hlim_[t] : v);
        }
}

// ---------------------------------------------------------------------------
// State

void TAdvancedSensors::resetResonators()
{
    // Block and frame restart, while tuning, settings and gains are kept.
    blockPhase_ = n_;
    frameCountdown_ = frameLength_;
    for (int i = 0; i < noteCount_; ++i) {
        yRe_[i] = yIm_[i] = 0.0f;
        accRe_[i] = accIm_[i] = 0;
        E_[i] = A_[i] = AE_[i] = levels_[i] = 0.0f;
        peak0_[i] = peak1_[i] = peak2_[i] = states_[i] = false;
        hist1_[i] = hist2_[i] = 0.0f;
    }
}

void TAdvancedSensors::resetTuning()
{
    // The sums start at the steady value that constant sums of 1 reach with decay b_. Up and Dn
    // are equal, so the first ratio r is 0.
    W_s_ = 1.0f / (1.0f - b_);
    Up_s_ = Dn_s_ = 0.5f * (1.0f / (1.0f - b_)) * twoGSquared_;
}

void TAdvancedSensors::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetResonators();
    resetTuning();
}

void TAdvancedSensors::ResetResonators()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetResonators();
}

void TAdvancedSensors::ResetTuning()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetTuning();
}

void TAdvancedSensors::SetNoteHandler(INoteHandler* handler)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handler_ = handler;
}

float TAdvancedSensors::GetGeneralLatencyMlsc() const
{
    // Three frames, as many as a note needs to turn on, plus 10 ms. At 22050 Hz, 220 samples give
    // 3 x 9.98 + 10 = 39.9 ms.
    return static_cast<float>(frameLength_) * 1000.0f / static_cast<float>(sampleRate_) * 3.0f + 10.0f;
}

float TAdvancedSensors::GetLatencyMlscForNote(int note) const
{
    // Lower notes add more latency, and the top note adds nothing.
    return GetGeneralLatencyMlsc()
           + static_cast<float>(noteCount_ - 1 - note) * (1.11565f / static_cast<float>(noteCount_)) / selectivity_;
}

// ---------------------------------------------------------------------------
// Settings

void TAdvancedSensors::SetSampleRate(int rate)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sampleRate_ = rate;
    deriveRateConstants();
    // A new rate rebuilds every table and clears all state, including the tuning.
    Reset();
    autoTuneCountdown_ = 0;
}

void TAdvancedSensors::SetOption_AutoTune(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The tuning sums restart only when tuning is switched on.
    if (on && !autoTune_)
        resetTuning();
    autoTune_ = on;
}

void TAdvancedSensors::SetOption_HarmFilter(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    harmFilter_ = on;
}

void TAdvancedSensors::SetOption_Equalizer(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    equalizer_ = on;
}

void TAdvancedSensors::SetOption_Monophonic(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (on)
        for (int i = 0; i < noteCount_; ++i)
            hist1_[i] = hist2_[i] = 0.0f;
    monophonic_ = on;
}

void TAdvancedSensors::SetOption_Retrigger(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    retrigger_ = on;
}

void TAdvancedSensors::SetSelectivity(float selectivity)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    selectivity_ = selectivity;
    // Selectivity changes both the peak test and the resonators.
    FindSharpness(selectivity_, sharpness_);
    computeCoefficients();
}

void TAdvancedSensors::SetFrequencyDeviation(float semitones)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    deviation_ = semitones;
    computeCoefficients();
}

void TAdvancedSensors::SetSelectivityAndFrequencyDeviation(float selectivity, float semitones)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    selectivity_ = selectivity;
    deviation_ = semitones;
    FindSharpness(selectivity_, sharpness_);
    computeCoefficients();
}

void TAdvancedSensors::SetSharpness(float sharpness)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sharpness_ = sharpness;
    // Sharpness changes only the peak test; the resonators stay as they are.
    FindSharpness(selectivity_, sharpness_);
}

void TAdvancedSensors::SetAbsoluteGate(float dB)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    absoluteGate_ = dB;
    // exp(dB / 4.3429) equals 10^(dB/10): -20 dB gives energy 0.01 and amplitude 0.1.
    absoluteGateEnergy_ = std::exp(dB / 4.3429f);
    absoluteGateAmplitude_ = std::sqrt(absoluteGateEnergy_);
}

void TAdvancedSensors::SetRelativeGate(float ratio)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    relativeGate_ = ratio;
    // The ratio is squared because the threshold compares energies.
    relativeGate2_ = ratio * ratio;
}

void TAdvancedSensors::SetEqualizerKoeficient(int note, float gain)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An index out of range is ignored.
    if (note < 0 || note >= noteCount_)
        return;
    eqAmp_[note] = gain;
    eqEnergy_[note] = gain * gain;
}

void TAdvancedSensors::SetAutoTuneCountdown(std::uint64_t frames)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    autoTuneCountdown_ = frames;
}
