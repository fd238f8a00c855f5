// SPDX-License-Identifier: GPL-3.0-or-later
// Key detection: the pitch-class distribution of a notes document compared
// with statistical models of major and minor keys in all twelve
// transpositions. The ranking holds all 24 keys by ascending distance (the
// most probable first); equal distances keep insertion order (major before
// minor, lower tonic first).
#pragma once

#include <map>
#include <vector>

#include "model/tonality.h"

class TNotes;

namespace Tonality {

using TKeyRanking = std::multimap<double, TTonality>;

// The key models: profile by scale degree (semitones above the tonic, sums
// to 1) and a symmetric 12 x 12 matrix (rows sum to 0).
extern const double MajorProfile[12];
extern const double MinorProfile[12];
extern const double MajorMatrix[12][12];
extern const double MinorMatrix[12][12];

// bins := 12 shares of the notes per pitch class (key mod 12, 0 = C), each
// note counted once whatever its duration; notes on channel 10 (drums) are
// left out. False, with all bins 0, when no note remains. The notes are not
// changed.
bool createKeyBin(const TNotes& notes, std::vector<double>& bins);

// distances[i] = d^T M d with d[j] = bins[(i + j) mod 12] - profile[j], for
// each tonic i. Throws std::runtime_error("Bad input for getKey") unless bins
// holds 12 entries.
void getKeyGeneral(std::vector<double> bins, const double profile[12], const double matrix[12][12],
                   std::vector<double>& distances);

// Add the 12 major (minor) keys to the ranking, tonic 0 first.
void getKeyMajor(std::vector<double> bins, TKeyRanking& ranking);
void getKeyMinor(std::vector<double> bins, TKeyRanking& ranking);
// Clears the ranking, then adds the major and then the minor keys.
void getKey(std::vector<double> bins, TKeyRanking& ranking);

// The same from a notes document; without any note off the drum channel the
// ranking is left as it was.
void getKey(const TNotes& notes, TKeyRanking& ranking);
void getKeyMajor(const TNotes& notes, TKeyRanking& ranking);
void getKeyMinor(const TNotes& notes, TKeyRanking& ranking);

}  // namespace Tonality
